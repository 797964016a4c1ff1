/*
 * Builds guide documents for help-engine tests. Small helpers make text spans and paragraph or
 * picture blocks. WriteTestGuide turns a list of GuideChapter descriptions into numbered chapters
 * filled with filler paragraphs, headed bookmarks and an optional reference line, then hands the
 * book to WriteGuideBook to save as Help.TWwrite in the given folder. StandardChapters supplies a
 * fixed forty-topic list whose levels and sizes vary, giving tests a nested outline, long topics
 * to scroll and bookmarks to jump to.
 */
#include "HelpGuides.h"

#include "GuideWriter.h"

#include <QDir>
#include <QImage>

namespace {

guide::Spans text(const QString& words) {
    guide::Span span;
    span.text = words;
    return {span};
}

guide::Block paragraph(const QString& words) {
    guide::Block block;
    block.kind = guide::Block::Paragraph;
    block.spans = text(words);
    return block;
}

guide::Span reference(guide::Span::Kind kind, const QString& words, const QString& target) {
    guide::Span span;
    span.kind = kind;
    span.text = words;
    span.target = target;
    return span;
}

// "See <cross-reference> or <link> for more."
guide::Block references(const GuideChapter& source) {
    guide::Block block = paragraph(QStringLiteral("See "));
    if (!source.crossRef.isEmpty())
        block.spans.push_back(reference(guide::Span::CrossRef, {}, source.crossRef));
    block.spans.push_back(text(QStringLiteral(" or ")).front());
    if (!source.link.isEmpty())
        block.spans.push_back(reference(guide::Span::Link, QStringLiteral("the web"), source.link));
    block.spans.push_back(text(QStringLiteral(" for more.")).front());
    return block;
}

} // namespace

guide::Span GuideSpan(const QString& text, guide::Span::Kind kind, const QString& target) {
    guide::Span result;
    result.kind = kind;
    result.text = text;
    result.target = target;
    return result;
}

guide::Block GuideParagraph(const guide::Spans& spans) {
    guide::Block block;
    block.kind = guide::Block::Paragraph;
    block.spans = spans;
    return block;
}

// Draws a solid dark cyan image of the requested size and saves it. QImage::save picks the file
// format from the name's suffix. If the save fails, nullopt is returned so that no block ever
// points at a file that was not written.
std::optional<guide::Block> GuidePicture(const QString& folder, const QString& name, QSize size,
                                         const guide::Spans& caption) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString imagePath = QDir(folder).filePath(name);
    if (!image.save(imagePath))
        return std::nullopt;
    guide::Block picture;
    picture.kind = guide::Block::Picture;
    picture.file = imagePath;
    picture.spans = caption;
    return picture;
}

QString WriteGuideBook(const guide::Guide& book, const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("Help.TWwrite"));
    // An empty result from guide::WriteGuide is taken as success, so the path is returned. Any
    // other result yields an empty string, which callers can test for failure.
    return guide::WriteGuide(book, path).isEmpty() ? path : QString();
}

QString WriteTestGuide(const QString& folder, const std::vector<GuideChapter>& chapters) {
    guide::Guide book;
    int number = 0;
    for (const GuideChapter& source : chapters) {
        guide::Chapter chapter;
        chapter.number = number;
        chapter.level = source.level;
        chapter.title = source.title;
        // Chapter numbers count from 0 in list order, so the fourth entry becomes chapter 3,
        // stored in c3.md.
        chapter.file = QStringLiteral("c%1.md").arg(number);
        for (int p = 0; p < source.paragraphs; ++p)
            chapter.blocks.push_back(
                paragraph(QStringLiteral(
                              "Paragraph %1 of topic %2 tells the reader something useful. It goes "
                              "on for a while, so that the topic is long enough to scroll.")
                              .arg(p)
                              .arg(number)));
        for (int b = 0; b < source.bookmarks; ++b) {
            guide::Block heading;
            heading.kind = guide::Block::Heading;
            heading.level = 2;
            // Including both the chapter and bookmark numbers, as in t6b1, keeps every anchor
            // unique across the whole book.
            heading.anchor = QStringLiteral("t%1b%2").arg(number).arg(b);
            heading.spans = text(QStringLiteral("Heading %1 of topic %2").arg(b).arg(number));
            chapter.blocks.push_back(heading);
            chapter.blocks.push_back(
                paragraph(QStringLiteral("First sentence after mark %1. Second sentence.").arg(b)));
        }
        // The reference paragraph is added only when at least one target is set.
        if (!source.crossRef.isEmpty() || !source.link.isEmpty())
            chapter.blocks.push_back(references(source));
        book.chapters.push_back(chapter);
        ++number;
    }
    return WriteGuideBook(book, folder);
}

std::vector<GuideChapter> StandardChapters() {
    std::vector<GuideChapter> chapters;
    for (int n = 0; n < 40; ++n) {
        GuideChapter chapter;
        chapter.title = QStringLiteral("Topic %1").arg(n);
        // The level cycles every four topics: Topic 0 gets 0, Topics 1 and 2 get 1, Topic 3 gets
        // 2, then the pattern repeats from Topic 4.
        chapter.level = n % 4 == 0 ? 0 : (n % 4 == 3 ? 2 : 1);
        // Topics 5 and 21 are made long enough to scroll, and topics 6 and 7 get two and three
        // bookmarks. All other fields keep GuideChapter's defaults.
        if (n == 5 || n == 21)
            chapter.paragraphs = 40;
        if (n == 6)
            chapter.bookmarks = 2;
        if (n == 7)
            chapter.bookmarks = 3;
        chapters.push_back(chapter);
    }
    return chapters;
}
