// The user guide's source as the generator reads it: the topic list and one
// chapter file per topic, in a small Markdown-like markup, parsed into
// blocks and spans. Everything a reader of the guide would trip over (a
// missing topic or title, a cross-reference or picture that does not
// resolve, a link of a scheme the help window cannot follow, a third-level
// title without a second-level one above it) is reported as an error.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace guide {

// A run of text with one look. A link's target is its address; a
// cross-reference's target is the anchor it names (without "#").
struct Span {
    enum Kind { Text, Link, CrossRef };
    Kind kind = Text;
    QString text;
    QString target;
    bool bold = false;
    bool italic = false;
    bool mono = false;
};
using Spans = std::vector<Span>;

struct Block {
    enum Kind { Heading, Paragraph, ListItem, Table, Picture, Divider };
    Kind kind = Paragraph;
    int level = 0;                        // heading 1-3; list item nesting 1-3
    int number = 0;                       // list item: its number, 0 for a bullet
    QString anchor;                       // heading: its anchor, empty for none
    Spans spans;                          // heading, paragraph, list item; picture: its caption
    QString file;                         // picture: the file's path
    std::vector<std::vector<Spans>> rows; // table: rows of cells
    bool titleRow = false;                // table: the first row is a title row
};

struct Chapter {
    int number = 0;
    int level = 0; // 0, 1 or 2 in the help window's topic outline
    QString title;
    QString file;
    std::vector<Block> blocks;
};

struct Guide {
    std::vector<Chapter> chapters;
    QStringList errors; // "file:line: message", empty when the guide is sound
};

// The plain text of spans, as the reader sees it.
QString PlainText(const Spans& spans);

// Reads "topics.txt" and the chapter files it names from `folder` and checks
// them against each other and against the journal's required topics.
Guide ReadGuide(const QString& folder);

// Makes every chapter `times` as long by repeating its blocks, for a long
// guide to measure with. The copies carry no anchors, so every
// cross-reference still lands on the original heading.
void RepeatChapters(Guide* guide, int times);

} // namespace guide
