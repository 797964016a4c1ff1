/*
 * Checks a built guide package by reading it into a fresh view document and running three checks
 * over it, collecting every message rather than stopping at the first. CheckGuideDocument sets the
 * engine up and reads the package. It then runs checkTopics (chapter count, required titles,
 * outline nesting), checkKnots (link schemes, cross-references, picture indices and loading) and
 * checkHeadings (each topic's shown text opens with its title). It resets the engine on every path
 * before returning. A title's outline level throughout is its count of leading tabs.
 */
#include "GuideCheck.h"

#include "document/EngineSetUp.h"
#include "HelpTopics.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "reading/NativeReader.h"
#include "export/PlainTextExtraction.h"
#include "properties/Properties.h"
#include "text/TextStore.h"

#include <QUrl>

namespace guide {

namespace {

// A variable knot whose `a` holds this value is checked as a cross-reference, its `b` naming a
// bookmark.
constexpr int32_t kLinkVariable = 7;

// "\t\tInstalling" gives 2. A title with no tabs, or an empty one, gives 0.
qsizetype leadingTabs(const QString& title) {
    qsizetype tabs = 0;
    while (tabs < title.size() && title[tabs] == u'\t')
        ++tabs;
    return tabs;
}

void checkTopics(KorvelDoc* doc, QStringList* errors) {
    const uint32_t count = uint32_t(doc->chapterStarts->count());
    if (count < uint32_t(HelpTopic::kMinimumChapters))
        errors->append(QStringLiteral("the guide reads as %1 topics; it needs at least %2")
                           .arg(count)
                           .arg(HelpTopic::kMinimumChapters));
    // Required titles are compared with their tabs stripped, so a required topic may sit at any
    // level.
    for (const auto& required : HelpTopic::kRequired) {
        const QString title = ChapterName(doc, uint32_t(required.number));
        if (title.mid(leadingTabs(title)) != QString::fromUtf8(required.title))
            errors->append(QStringLiteral("topic %1 reads as \"%2\", not \"%3\"")
                               .arg(required.number)
                               .arg(title, QString::fromUtf8(required.title)));
    }
    // Whether a level-1 title has come since the last level-0 one, or since the start. Levels
    // 0,1,2 pass. Levels 0,2 report topic 1. Levels 0,1,0,2 report topic 3, since the second level
    // 0 clears the flag.
    bool levelOne = false;
    for (uint32_t n = 0; n < count; ++n) {
        const qsizetype level = leadingTabs(ChapterName(doc, n));
        if (level >= 2 && !levelOne)
            errors->append(QStringLiteral("topic %1 lands in no outline entry: a level-2 title "
                                          "with no level-1 title since the last level-0 one")
                               .arg(n));
        if (level == 0)
            levelOne = false;
        else if (level == 1)
            levelOne = true;
    }
}

// The text of part `part` of the knot at cp (between its markers).
QString knotPart(KorvelDoc* doc, uint32_t cp, uint32_t type, uint32_t part) {
    KnotRecord knot;
    FetchKnot(doc, cp, &knot, type);
    // Part n lies between markers n and n+1, so markerCount must exceed part+1: with two markers
    // only part 0 exists. A knot not found, or text that cannot be read, gives an empty string.
    if (!KnotFound(knot) || part + 1 >= knot.markerCount)
        return {};
    return RawTextString(doc, knot.markers[part] + 1, knot.markers[part + 1]).value_or(QString());
}

void checkKnots(KorvelDoc* doc, QStringList* errors) {
    const uint64_t bookmarks = doc->bookmarkStarts->count();
    for (uint64_t i = 0; i < doc->knots->count(); ++i) {
        const KnotEntry& entry = KnotEntryAt(doc, i);
        const uint32_t cp = KnotCpAt(doc, i);
        // Only the entry with kFirstKink is checked; its part 0 is the link's target.
        if (entry.type == kLinkKnot && entry.kink == kFirstKink) {
            const QString target = knotPart(doc, cp, kLinkKnot, 0);
            // A target with no scheme, such as a relative path, gives an empty scheme and is
            // reported.
            const QString scheme = QUrl(target).scheme();
            if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
                errors->append(QStringLiteral("the link at cp %1 goes to \"%2\", which the help "
                                              "window cannot follow")
                                   .arg(cp)
                                   .arg(target));
        } else if (entry.type == kVariableKnot && entry.a == kLinkVariable) {
            // A fresh guide's bookmarks are identified in order, so the
            // reference's bookmark number is the bookmark's index.
            const bool resolved =
                entry.b >= 0 && uint64_t(entry.b) < bookmarks &&
                !knotPart(doc, uint32_t(doc->bookmarkStarts->cpAtIndex(uint64_t(entry.b))),
                          kBookmarkKnot, 1)
                     .isEmpty();
            // A negative or out-of-range `b`, or a bookmark whose part 1 is empty, counts as
            // unresolved. The range test comes first, so cpAtIndex is only asked for an index that
            // exists.
            if (!resolved)
                errors->append(
                    QStringLiteral("the cross-reference at cp %1 does not resolve").arg(cp));
        } else if (entry.type == kPictureKnot) {
            // A picture knot's `a` indexes doc->pictures; the negative test runs before the cast
            // to size_t.
            if (entry.a < 0 || size_t(entry.a) >= doc->pictures.size())
                errors->append(
                    QStringLiteral("the picture at cp %1 is not in the picture table").arg(cp));
        }
    }
    // Pictures are checked on their own as well, so one that fails to load is reported even when
    // no knot refers to it.
    for (const PictureEntry& picture : doc->pictures)
        if (picture.image.isNull())
            errors->append(QStringLiteral("picture %1 does not load").arg(picture.path));
}

// Every topic opens with its title as the help window shows it: a help
// document hides bookmarks whole, so a heading kept only inside its
// anchor's bookmark would not show.
void checkHeadings(KorvelDoc* doc, QStringList* errors) {
    const int32_t kind = doc->kind;
    doc->kind = kHelpDoc;
    const uint32_t count = uint32_t(doc->chapterStarts->count());
    for (uint32_t n = 0; n < count; ++n) {
        const QString title = ChapterName(doc, n).mid(leadingTabs(ChapterName(doc, n)));
        const uint32_t start = uint32_t(doc->chapterStarts->cpAtIndex(n));
        // The last topic runs to userLength.
        const uint32_t limit = n + 1 < count ? uint32_t(doc->chapterStarts->cpAtIndex(n + 1))
                                             : uint32_t(doc->userLength);
        const QString shown = ExtractPlainText({doc, start, limit}, false).value_or(QString());
        // A newline must follow the title, so a title that only begins a longer first line fails.
        if (!shown.startsWith(title + u'\n'))
            errors->append(QStringLiteral("topic %1 does not open with its title \"%2\" as the "
                                          "help window shows it")
                               .arg(n)
                               .arg(title));
    }
    doc->kind = kind;
}

} // namespace

QStringList CheckGuideDocument(const QString& packagePath) {
    QStringList errors;
    // The engine is reset even when setting it up fails.
    if (!SetUpEngine()) {
        ResetEngineSetUp();
        return {QStringLiteral("the engine could not be set up to read the guide")};
    }
    {
        // The inner scope destroys the document before ResetEngineSetUp runs.
        KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
        // A null document skips the read and takes a default-constructed result.
        const NativeReadResult read =
            doc ? ReadNativeDocument(packagePath, doc.get()) : NativeReadResult{};
        if (!read.ok) {
            errors << QStringLiteral("%1: the guide does not read: %2")
                          .arg(packagePath,
                               read.reason.value_or(QStringLiteral("no reason given")));
        } else {
            // All three checks run on the same read document, each appending to the same list; an
            // empty list means the guide passed.
            checkTopics(doc.get(), &errors);
            checkKnots(doc.get(), &errors);
            checkHeadings(doc.get(), &errors);
        }
    }
    ResetEngineSetUp();
    return errors;
}

} // namespace guide
