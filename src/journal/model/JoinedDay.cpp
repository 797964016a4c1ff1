#include "JoinedDay.h"

#include <QHash>

#include <algorithm>

namespace JoinedDay {

namespace {

// The day's attributes by name: looked through one by one while they are
// few, by a table from the moment they are many (also when an entry's
// attributes join a day that held few), so that entries holding thousands
// of attributes are joined and checked in the time of their attributes,
// not of their square.
class HeldAttributes {
public:
    explicit HeldAttributes(const QList<std::pair<QString, QString>>& day) : m_day(day) {
        indexWhenMany();
    }
    std::optional<QStringView> operator()(QStringView name) const {
        if (!m_index.isEmpty()) {
            const auto found = m_index.constFind(name);
            return found == m_index.cend() ? std::nullopt
                                           : std::optional<QStringView>(m_day[*found].second);
        }
        for (const auto& [held, value] : m_day) {
            if (held == name)
                return value;
        }
        return std::nullopt;
    }
    // The day's attribute at `index` was added.
    void add(qsizetype index) {
        if (!m_index.isEmpty())
            m_index.insert(m_day[index].first, index);
        else
            indexWhenMany();
    }

private:
    void indexWhenMany() {
        constexpr qsizetype kFewest = 16;
        if (m_day.size() < kFewest)
            return;
        m_index.reserve(m_day.size());
        for (qsizetype i = 0; i < m_day.size(); ++i)
            m_index.insert(m_day[i].first, i);
    }

    const QList<std::pair<QString, QString>>& m_day;
    QHash<QStringView, qsizetype> m_index;
};

} // namespace

std::optional<AttributeConflict> FirstConflict(const QList<std::pair<QString, QString>>& day,
                                               const QList<std::pair<QString, QString>>& later) {
    if (day.isEmpty() || later.isEmpty())
        return std::nullopt;
    return FirstConflict(later, HeldAttributes(day));
}

QList<std::pair<QString, QString>> JoinForeign(ForeignXml& day, ForeignXml later) {
    HeldAttributes held(day.attributes);
    return JoinForeign(day, std::move(later), held, [&held](qsizetype index) { held.add(index); });
}

std::optional<AttributeConflict> JoinAttributes(QList<std::pair<QString, QString>>& held,
                                                QList<std::pair<QString, QString>> later) {
    if (std::optional<AttributeConflict> conflict =
            FirstConflict(std::as_const(held), std::as_const(later)))
        return conflict;
    ForeignXml joined{std::move(held), {}};
    JoinForeign(joined, ForeignXml{std::move(later), {}});
    held = std::move(joined.attributes);
    std::stable_sort(held.begin(), held.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::nullopt;
}

QString ElementName(const QString& source) {
    qsizetype end = 1;
    while (end < source.size() && !source[end].isSpace() && source[end] != u'/' &&
           source[end] != u'>')
        ++end;
    return source.left(end) + u'>';
}

} // namespace JoinedDay
