// A line of a window that tells how something went ("Password is
// incorrect", "Found in …", the list's "Find results"): a screen reader
// finds it as a notification and hears each new text as it comes, without
// the keyboard moving there.
#pragma once

#include <QLabel>
#include <QString>

class MKStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit MKStatusLine(QWidget* parent = nullptr);

    // Shows `text` and tells it to a reader, also when it is the text
    // shown (a second refusal is news too). An empty text clears the line
    // without a word.
    void setStatus(const QString& text);
};
