// A day's other pictures: those an entry names besides the picture its day
// shows (the first one read). Each is kept among the day's other program's
// parts as an <image> element, written back after the day's own elements,
// so that the journal keeps naming it: the clean-up of "Pictures" spares
// it, and the program that wrote it still finds it.
#pragma once

#include "PimDateEntry.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace OtherPictures {

// The part that keeps the picture of that file name in "Pictures".
QString Element(QStringView name);
// The file name the part keeps; none for a part that keeps no picture.
std::optional<QString> NameIn(QStringView element);

// Calls `kept` with the file name of each picture the parts keep, in order.
template <typename Kept> void ForEach(const ForeignXml& parts, Kept&& kept) {
    for (const QString& element : parts.elements) {
        if (const std::optional<QString> name = NameIn(element))
            kept(*name);
    }
}
// Whether the parts keep the picture of that file name.
bool Keeps(const ForeignXml& parts, QStringView name);

// Keeps(), asked again and again of parts that grow: each part is read
// once, as it is first asked after it was added, so that asking for each
// of many pictures takes time in proportion to their number.
class KeptNames {
public:
    // `parts` are those of the last call, elements added after them, or any
    // parts after clear().
    bool keeps(const ForeignXml& parts, const QString& name);
    void clear();

private:
    QSet<QString> m_names;
    qsizetype m_read = 0;
};

// The file name of a picture in "Pictures" from its path; none for a path
// elsewhere.
std::optional<QString> NameOf(const QString& path);

// The day's shown picture was taken away: its first other picture, when it
// has one, is shown instead, as the next start would show it, and is no
// longer among the parts. Answers whether one was.
bool ShowFirstOther(PimDateEntry& day);

// A day whose entries, joined, named pictures besides the one it shows: the
// file names of the shown one and of those it keeps now, for the start to
// tell.
struct Kept {
    int32_t day = 0;
    QString shown;
    QStringList names;
};

} // namespace OtherPictures
