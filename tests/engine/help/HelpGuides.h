// Guides for the help window's tests, written in the package form by the
// guide generator itself: chapters with given titles and outline levels,
// each of some paragraphs and headings with anchors (the bookmarks).
#pragma once

#include "GuideSource.h"

#include <QSize>
#include <QString>

#include <optional>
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

// A run of text, or a link or cross-reference to `target`.
guide::Span GuideSpan(const QString& text, guide::Span::Kind kind = guide::Span::Text,
                      const QString& target = {});
guide::Block GuideParagraph(const guide::Spans& spans);
// A picture block with its caption, showing an image of `size` filled dark
// cyan that is saved as `name` in `folder`; nullopt when it cannot be saved.
std::optional<guide::Block> GuidePicture(const QString& folder, const QString& name, QSize size,
                                         const guide::Spans& caption = {});
// Writes `book` as "<folder>/Help.TWwrite"; answers its path, empty on failure.
QString WriteGuideBook(const guide::Guide& book, const QString& folder);

// Writes "<folder>/Help.TWwrite"; answers its path, empty on failure.
QString WriteTestGuide(const QString& folder, const std::vector<GuideChapter>& chapters);

// 40 chapters "Topic n" in three levels, topics 5 and 21 longer than a window and
// scrolled 300 cps in, topic 6 with two bookmarks and topic 7 with three.
std::vector<GuideChapter> StandardChapters();
