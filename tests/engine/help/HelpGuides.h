// Guides for the help window's tests, written in the package form by the
// guide generator itself: chapters with given titles and outline levels,
// each of some paragraphs and headings with anchors (the bookmarks).
#pragma once

#include <QString>

#include <vector>

struct GuideChapter {
    QString title;
    int level = 0;
    int bookmarks = 0;  // headings with anchors, each followed by a paragraph
    int paragraphs = 2; // paragraphs before the first heading
    // When set, a closing paragraph with a cross-reference to this anchor
    // and a link to this address.
    QString crossRef;
    QString link;
};

// Writes "<folder>/Help.TWwrite"; answers its path, empty on failure.
QString WriteTestGuide(const QString& folder, const std::vector<GuideChapter>& chapters);

// 40 chapters "Topic n" in three levels, topics 5 and 21 longer than a window and
// scrolled 300 cps in, topic 6 with two bookmarks and topic 7 with three.
std::vector<GuideChapter> StandardChapters();
