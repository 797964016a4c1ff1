/*
 * Parses the guide source in a folder into a Guide and collects each problem as a "file:line:
 * message" string instead of stopping. ReadGuide reads topics.txt first, which fixes the chapter
 * list and each chapter's file and title. parseChapter then turns each chapter file, line by line,
 * into blocks and hands inline text to parseSpans. The whole-guide checks run last, because
 * required titles and cross-references can only be judged once every chapter is parsed. A Context
 * carries the file name and a pointer to the guide's error list, so every stage appends to the
 * same list.
 */
#include "GuideSource.h"

#include "HelpTopics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <map>
#include <set>

namespace guide {

namespace {

struct Context {
    QString file;
    QStringList* errors;
    void error(int line, const QString& message) const {
        errors->append(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message));
    }
};

// Splits inline markup into spans: **bold**, *italic*, `monospace`,
// [text](address) and [text](#anchor).
Spans parseSpans(const QString& text, const Context& context, int line) {
    // Scans one character at a time. current gathers plain text under the bold and italic state in
    // force, and flush ends that run so a change of look or a link starts a new span. Empty runs
    // are never kept, so "**a**" gives one bold span "a".
    Spans spans;
    Span current;
    auto flush = [&] {
        if (!current.text.isEmpty())
            spans.push_back(current);
        current.text.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash takes the next character as text, so "\*" shows a star instead of toggling
        // italic. A lone backslash at the very end falls through to plain text.
        if (c == u'\\' && i + 1 < text.size()) {
            current.text += text[++i];
        } else if (c == u'`') {
            const qsizetype end = text.indexOf(u'`', i + 1);
            // With no closing backtick, the rest of the line is kept as plain text and scanning
            // ends.
            if (end < 0) {
                context.error(line, QStringLiteral("unclosed `"));
                current.text += text.mid(i + 1);
                break;
            }
            flush();
            // The monospace span keeps the bold and italic in force, so "**`x`**" is bold
            // monospace. i then jumps to the closing backtick.
            Span mono = current;
            mono.mono = true;
            mono.text = text.mid(i + 1, end - i - 1);
            spans.push_back(mono);
            i = end;
        } else if (c == u'*' && i + 1 < text.size() && text[i + 1] == u'*') {
            flush();
            current.bold = !current.bold;
            ++i;
        } else if (c == u'*') {
            flush();
            current.italic = !current.italic;
        } else if (c == u'[') {
            // The link text runs from the [ to the first "](" after it, and the target runs to the
            // first ")" after that, so a target cannot contain ")". Without both, the [ is kept as
            // a literal character and an error is reported.
            const qsizetype close = text.indexOf(QStringLiteral("]("), i);
            const qsizetype end = close < 0 ? -1 : text.indexOf(u')', close);
            if (end < 0) {
                context.error(line, QStringLiteral("a [ without its (target)"));
                current.text += c;
                continue;
            }
            flush();
            // The link keeps the bold and italic in force at the [.
            Span link = current;
            link.text = text.mid(i + 1, close - i - 1);
            link.target = text.mid(close + 2, end - close - 2);
            // A target starting with # is a cross-reference, stored without the #. Any other
            // target must parse as a URL with an http, https or mailto scheme, so a relative path
            // is reported.
            if (link.target.startsWith(u'#')) {
                link.kind = Span::CrossRef;
                link.target.remove(0, 1);
            } else {
                link.kind = Span::Link;
                const QString scheme = QUrl(link.target).scheme();
                if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
                    context.error(line, QStringLiteral("link \"%1\": only http, https and mailto "
                                                       "links can be followed")
                                            .arg(link.target));
            }
            if (link.text.isEmpty())
                context.error(line, QStringLiteral("a link without text"));
            spans.push_back(link);
            i = end;
        } else {
            current.text += c;
        }
    }
    if (current.bold || current.italic)
        context.error(line, QStringLiteral("unclosed * or **"));
    flush();
    return spans;
}

// "Title {#anchor}" → title and anchor.
void splitAnchor(const QString& text, QString* title, QString* anchor) {
    // The lazy title and \s* drop spaces before the brace: "Setting up {#setup}" gives title
    // "Setting up" and anchor "setup". An anchor with other characters, or text after the brace,
    // leaves the whole text as the title and no anchor.
    static const QRegularExpression pattern(QStringLiteral("^(.*?)\\s*\\{#([A-Za-z0-9_-]+)\\}$"));
    const auto match = pattern.match(text);
    *title = match.hasMatch() ? match.captured(1) : text;
    *anchor = match.hasMatch() ? match.captured(2) : QString();
}

std::vector<Spans> tableCells(const QString& line, const Context& context, int lineNumber) {
    QString inner = line.trimmed();
    // Drops the leading | and a trailing one if present, then splits the rest: "| a | b |" gives
    // cells "a" and "b". The trimmed line is taken to start with |, which parseChapter ensures
    // before calling.
    inner = inner.mid(1, inner.endsWith(u'|') ? inner.size() - 2 : inner.size() - 1);
    std::vector<Spans> cells;
    for (const QString& cell : inner.split(u'|'))
        cells.push_back(parseSpans(cell.trimmed(), context, lineNumber));
    return cells;
}

// A separator row such as "|---|:--:|": only dashes with optional colons between bars.
bool isTableRule(const QString& line) {
    static const QRegularExpression rule(QStringLiteral("^\\|(\\s*:?-+:?\\s*\\|)+$"));
    return rule.match(line.trimmed()).hasMatch();
}

void parseChapter(Chapter* chapter, const QString& folder, const Context& context) {
    QFile file(QDir(folder).filePath(chapter->file));
    if (!file.open(QIODevice::ReadOnly)) {
        context.error(0, QStringLiteral("missing chapter file for topic %1").arg(chapter->number));
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression listItem(QStringLiteral("^( *)(-|\\d+\\.) +(.*)$"));
    static const QRegularExpression picture(QStringLiteral("^!\\[(.*)\\]\\(([^)]+)\\)$"));

    QString paragraph;
    int paragraphLine = 0;
    auto endParagraph = [&] {
        if (paragraph.isEmpty())
            return;
        Block block;
        block.kind = Block::Paragraph;
        block.spans = parseSpans(paragraph, context, paragraphLine);
        chapter->blocks.push_back(std::move(block));
        paragraph.clear();
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        // A line of only whitespace counts as blank and ends the open paragraph.
        const QString line = lines[i].trimmed().isEmpty() ? QString() : lines[i];
        if (line.isEmpty()) {
            endParagraph();
            continue;
        }
        const QString trimmed = line.trimmed();
        QRegularExpressionMatch match;
        if (trimmed.startsWith(u'#')) {
            endParagraph();
            // The level is the position of the first space, so "## Title" is level 2. "#Title"
            // gives -1, "#### x" gives 4, and "#x y" fails the all-# test; each is reported and
            // the line is dropped.
            const qsizetype level = trimmed.indexOf(u' ');
            Block block;
            block.kind = Block::Heading;
            block.level = int(level);
            if (level < 1 || level > 3 || trimmed.left(level) != QString(level, u'#')) {
                context.error(lineNumber, QStringLiteral("a heading is #, ## or ### and a space"));
                continue;
            }
            QString title;
            splitAnchor(trimmed.mid(level + 1).trimmed(), &title, &block.anchor);
            block.spans = parseSpans(title, context, lineNumber);
            chapter->blocks.push_back(std::move(block));
        } else if (trimmed == u"---") {
            endParagraph();
            Block block;
            block.kind = Block::Divider;
            chapter->blocks.push_back(std::move(block));
        } else if ((match = picture.match(trimmed)).hasMatch()) {
            endParagraph();
            Block block;
            block.kind = Block::Picture;
            block.spans = parseSpans(match.captured(1), context, lineNumber);
            block.file = QDir(folder).filePath(match.captured(2));
            const QByteArray format = QImageReader(block.file).format();
            if (!QFileInfo(block.file).isFile())
                context.error(lineNumber,
                              QStringLiteral("missing picture %1").arg(match.captured(2)));
            else if (format != "png" && format != "jpeg")
                context.error(
                    lineNumber,
                    QStringLiteral("picture %1 is not PNG or JPEG").arg(match.captured(2)));
            chapter->blocks.push_back(std::move(block));
        } else if (trimmed.startsWith(u'|')) {
            endParagraph();
            Block block;
            block.kind = Block::Table;
            // Takes every following line that starts with | into one table. A rule line adds no
            // row; it marks a title row only when it comes right after the first row. Every row's
            // cell count is compared with the first row's.
            for (; i < lines.size() && lines[i].trimmed().startsWith(u'|'); ++i) {
                if (isTableRule(lines[i])) {
                    block.titleRow = block.rows.size() == 1;
                    continue;
                }
                block.rows.push_back(tableCells(lines[i], context, i + 1));
                if (block.rows.back().size() != block.rows.front().size())
                    context.error(i + 1,
                                  QStringLiteral("a table row with another number of cells"));
            }
            // The loop stopped on the first line after the table; stepping back lets the outer
            // loop's ++i visit that line.
            --i;
            chapter->blocks.push_back(std::move(block));
        } else if ((match = listItem.match(line)).hasMatch()) {
            endParagraph();
            Block block;
            block.kind = Block::ListItem;
            // Two spaces of indentation make one level: 0 spaces is level 1, 2 is level 2, 4 is
            // level 3. Odd indentation or a deeper level is reported. A marker of "12." gives
            // number 12, and "-" gives 0.
            block.level = int(match.captured(1).size()) / 2 + 1;
            block.number = match.captured(2) == u"-" ? 0 : match.captured(2).chopped(1).toInt();
            if (block.level > 3 || match.captured(1).size() % 2 != 0)
                context.error(lineNumber,
                              QStringLiteral("lists nest three levels deep, two spaces a level"));
            QString text = match.captured(3);
            // A following line indented by at least two spaces, not blank and not itself an item,
            // continues this item's text, joined with a space.
            while (i + 1 < lines.size() && lines[i + 1].startsWith(QStringLiteral("  ")) &&
                   !listItem.match(lines[i + 1]).hasMatch() && !lines[i + 1].trimmed().isEmpty())
                text += u' ' + lines[++i].trimmed();
            block.spans = parseSpans(text, context, lineNumber);
            chapter->blocks.push_back(std::move(block));
        } else {
            // Other lines join the open paragraph with single spaces. paragraphLine keeps the
            // paragraph's first line for the errors parseSpans reports.
            if (paragraph.isEmpty())
                paragraphLine = lineNumber;
            else
                paragraph += u' ';
            paragraph += trimmed;
        }
    }
    endParagraph();

    // The first block must be a level-1 heading whose plain text equals the topic list's title, so
    // the chapter file and topics.txt agree.
    const bool headed = !chapter->blocks.empty() &&
                        chapter->blocks.front().kind == Block::Heading &&
                        chapter->blocks.front().level == 1;
    if (!headed || PlainText(chapter->blocks.front().spans) != chapter->title)
        context.error(1,
                      QStringLiteral("the chapter must begin with \"# %1\"").arg(chapter->title));
}

void readTopicList(Guide* guide, const QString& folder) {
    Context context{QStringLiteral("topics.txt"), &guide->errors};
    QFile file(QDir(folder).filePath(context.file));
    if (!file.open(QIODevice::ReadOnly)) {
        context.error(0, QStringLiteral("missing topic list"));
        return;
    }
    // Each entry is "number level file title". For example, "3 1 setup.md Setting up" gives topic
    // 3 on level 1, in setup.md, titled "Setting up". Lines starting with # are comments.
    static const QRegularExpression entry(QStringLiteral("^(\\d+)\\s+(\\d+)\\s+(\\S+)\\s*(.*)$"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool levelOneSinceLevelZero = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto match = entry.match(line);
        if (!match.hasMatch()) {
            context.error(i + 1, QStringLiteral("expected: number level file title"));
            continue;
        }
        Chapter chapter;
        chapter.number = match.captured(1).toInt();
        chapter.level = match.captured(2).toInt();
        chapter.file = match.captured(3);
        chapter.title = match.captured(4);
        // A topic is kept only when its number equals the count kept so far, so chapters[n].number
        // is n; checkRequiredTopics indexes chapters by number on that basis. An entry out of
        // place is reported and left out.
        const int expected = int(guide->chapters.size());
        if (chapter.number != expected)
            context.error(i + 1, QStringLiteral("topic %1 where topic %2 belongs")
                                     .arg(chapter.number)
                                     .arg(expected));
        if (chapter.title.isEmpty())
            context.error(i + 1, QStringLiteral("topic %1 has no title").arg(chapter.number));
        if (chapter.level > 2)
            context.error(i + 1, QStringLiteral("topic levels are 0, 1 and 2"));
        // A level-2 topic needs a level-1 topic after the most recent level-0 one: 0,1,2 passes,
        // while 0,2 and 0,1,0,2 are reported. Level-2 entries leave the flag unchanged, so 0,1,2,2
        // passes.
        if (chapter.level == 2 && !levelOneSinceLevelZero)
            context.error(i + 1,
                          QStringLiteral("topic %1 is on level 2 with no level-1 topic since "
                                         "the last level-0 one")
                              .arg(chapter.number));
        if (chapter.level == 0)
            levelOneSinceLevelZero = false;
        else if (chapter.level == 1)
            levelOneSinceLevelZero = true;
        if (chapter.number == expected)
            guide->chapters.push_back(std::move(chapter));
    }
}

void checkRequiredTopics(Guide* guide) {
    Context context{QStringLiteral("topics.txt"), &guide->errors};
    for (const auto& required : HelpTopic::kRequired) {
        const QString title = QString::fromUtf8(required.title);
        if (required.number >= int(guide->chapters.size()))
            context.error(
                0, QStringLiteral("missing topic %1 \"%2\"").arg(required.number).arg(title));
        else if (guide->chapters[required.number].title != title)
            context.error(
                0,
                QStringLiteral("topic %1 must be titled \"%2\"").arg(required.number).arg(title));
    }
    if (int(guide->chapters.size()) < HelpTopic::kMinimumChapters)
        context.error(0, QStringLiteral("%1 topics; the guide needs at least %2")
                             .arg(guide->chapters.size())
                             .arg(HelpTopic::kMinimumChapters));
}

void checkCrossReferences(Guide* guide) {
    // First pass: maps every anchored heading in the guide to its plain text. A second use of an
    // anchor is reported against the chapter that repeats it, and the first heading is kept.
    std::map<QString, QString> headings; // anchor → heading text
    for (const Chapter& chapter : guide->chapters)
        for (const Block& block : chapter.blocks)
            if (block.kind == Block::Heading && !block.anchor.isEmpty() &&
                !headings.emplace(block.anchor, PlainText(block.spans)).second)
                guide->errors.append(
                    QStringLiteral("%1: anchor #%2 is used twice").arg(chapter.file, block.anchor));
    // A cross-reference must name a known anchor, and its text must equal that heading's plain
    // text, so [Setting up](#setup) fits only a heading "Setting up {#setup}". Table cells are
    // checked the same way as block spans.
    auto check = [&](const Chapter& chapter, const Spans& spans) {
        for (const Span& span : spans) {
            if (span.kind != Span::CrossRef)
                continue;
            const auto found = headings.find(span.target);
            if (found == headings.end())
                guide->errors.append(QStringLiteral("%1: unresolved cross-reference #%2")
                                         .arg(chapter.file, span.target));
            else if (found->second != span.text)
                guide->errors.append(QStringLiteral("%1: a cross-reference to #%2 shows its "
                                                    "heading, \"%3\", not \"%4\"")
                                         .arg(chapter.file, span.target, found->second, span.text));
        }
    };
    for (const Chapter& chapter : guide->chapters)
        for (const Block& block : chapter.blocks) {
            check(chapter, block.spans);
            for (const auto& row : block.rows)
                for (const Spans& cell : row)
                    check(chapter, cell);
        }
}

} // namespace

// Joins the span texts and drops look and targets, so a link gives its text, not its address.
QString PlainText(const Spans& spans) {
    QString text;
    for (const Span& span : spans)
        text += span.text;
    return text;
}

// Order matters: the chapter list must exist before chapter files are parsed, and the whole-guide
// checks need every chapter's blocks. The guide is returned even when it has errors, so callers
// judge it by its errors list.
Guide ReadGuide(const QString& folder) {
    Guide guide;
    readTopicList(&guide, folder);
    for (Chapter& chapter : guide.chapters)
        parseChapter(&chapter, folder, Context{chapter.file, &guide.errors});
    checkRequiredTopics(&guide);
    checkCrossReferences(&guide);
    return guide;
}

// Copies the original blocks first, so appending never reads from the vector it grows. A times of
// 1 or less leaves the chapter unchanged; 3 gives the blocks followed by two copies.
void RepeatChapters(Guide* guide, int times) {
    for (Chapter& chapter : guide->chapters) {
        const std::vector<Block> original = chapter.blocks;
        for (int copy = 1; copy < times; ++copy) {
            for (Block block : original) {
                block.anchor.clear();
                chapter.blocks.push_back(std::move(block));
            }
        }
    }
}

} // namespace guide
