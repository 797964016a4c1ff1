/*
 * Writes and reads the <image> elements that keep a day's other pictures among its other program's
 * parts, and finds a picture's file name from its path. Element() and NameIn() are inverses over
 * the four references in kReferences: a name written by Element() reads back unchanged. Any other
 * element, or one holding a raw '<', a raw '>' or an unknown reference, keeps no picture.
 * KeptNames caches NameIn() over parts that grow. ShowFirstOther() moves the first kept name into
 * the day's shown image path.
 */
#include "OtherPictures.h"

#include "JournalState.h"

#include <algorithm>
#include <array>
#include <utility>

namespace OtherPictures {

namespace {

constexpr QStringView kStart = u"<image>";
constexpr QStringView kEnd = u"</image>";

// The characters a file name may hold that its element's text writes as a
// reference: markup's own, and a carriage return, which the reading would
// take as a line end.
constexpr std::array<std::pair<QChar, QStringView>, 4> kReferences{{
    {u'&', u"&amp;"},
    {u'<', u"&lt;"},
    {u'>', u"&gt;"},
    {u'\r', u"&#13;"},
}};

} // namespace

// Each character found in kReferences is written as its reference and every other one as it is, so
// "a&b" becomes "<image>a&amp;b</image>".
QString Element(QStringView name) {
    QString element = kStart.toString();
    for (const QChar c : name) {
        const auto reference = std::find_if(kReferences.begin(), kReferences.end(),
                                            [c](const auto& pair) { return pair.first == c; });
        if (reference == kReferences.end())
            element += c;
        else
            element += reference->second;
    }
    element += kEnd;
    return element;
}

std::optional<QString> NameIn(QStringView element) {
    if (!element.startsWith(kStart) || !element.endsWith(kEnd))
        return std::nullopt;
    const QStringView text =
        element.sliced(kStart.size(), element.size() - kStart.size() - kEnd.size());
    QString name;
    name.reserve(text.size());
    // Reading "a&amp;b": 'a' is copied, the '&' matches "&amp;" so '&' is added and i moves on by
    // 5, then 'b' is copied.
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'<' || text[i] == u'>')
            return std::nullopt;
        if (text[i] != u'&') {
            name += text[i++];
            continue;
        }
        const auto reference =
            std::find_if(kReferences.begin(), kReferences.end(),
                         [&](const auto& pair) { return text.sliced(i).startsWith(pair.second); });
        // An '&' that begins none of the four references, such as "&quot;", means the element
        // keeps no picture.
        if (reference == kReferences.end())
            return std::nullopt;
        name += reference->first;
        i += reference->second.size();
    }
    return name;
}

bool Keeps(const ForeignXml& parts, QStringView name) {
    bool kept = false;
    ForEach(parts, [&](const QString& keptName) { kept = kept || keptName == name; });
    return kept;
}

bool KeptNames::keeps(const ForeignXml& parts, const QString& name) {
    // Holding fewer parts than were already read means these are other parts, so the names are
    // read again from the first.
    if (m_read > parts.elements.size())
        clear();
    for (; m_read < parts.elements.size(); ++m_read) {
        if (std::optional<QString> kept = NameIn(parts.elements[m_read]))
            m_names.insert(std::move(*kept));
    }
    return m_names.contains(name);
}

void KeptNames::clear() {
    m_names.clear();
    m_read = 0;
}

std::optional<QString> NameOf(const QString& path) {
    const qsizetype folder = g_picturesPath.size();
    // The path must be the folder, one '/', and a non-empty name with no further '/'.
    // g_picturesPath + "/a.jpg" gives "a.jpg", while g_picturesPath + "/sub/a.jpg" and
    // g_picturesPath + "/" give none.
    if (path.size() <= folder + 1 || !path.startsWith(g_picturesPath) || path[folder] != u'/' ||
        path.indexOf(u'/', folder + 1) >= 0)
        return std::nullopt;
    return path.mid(folder + 1);
}

bool ShowFirstOther(PimDateEntry& day) {
    const ForeignXml* const held = day.foreignXml();
    if (!held)
        return false;
    // The day holds its parts as a shared const object, so a copy is changed and then set back
    // whole.
    ForeignXml parts = *held;
    for (qsizetype i = 0; i < parts.elements.size(); ++i) {
        if (const std::optional<QString> name = NameIn(parts.elements[i])) {
            // Only the first kept picture moves and the ones after it stay among the parts.
            // setForeignXml drops the parts altogether when this was the only one.
            parts.elements.removeAt(i);
            day.setImagePath(g_picturesPath + u'/' + *name);
            day.setForeignXml(std::move(parts));
            return true;
        }
    }
    return false;
}

} // namespace OtherPictures
