#include "JoinedDay.h"

#include <QHash>
#include <QHashSeed>

#include <algorithm>

namespace JoinedDay {

std::optional<AttributeConflict> JoinAttributes(QList<std::pair<QString, QString>>& held,
                                                QList<std::pair<QString, QString>> later,
                                                const std::optional<XmlNamespaces::Scope>& outer,
                                                QList<std::pair<QString, QString>>* entries) {
    // The names of the list written mean what its declarations bind within
    // `outer`; those of the later list what its own bind there.
    XmlNamespaces::Scope declared;
    XmlNamespaces::Declare(declared, held);
    XmlNamespaces::Scope own;
    XmlNamespaces::Declare(own, later);
    // A declaration of a prefix the list written leaves unbound joins it:
    // no namespace-well-formed part of another list uses that prefix.
    QList<std::pair<QString, QString>> added;
    for (const auto& [name, value] : later) {
        if (!XmlNamespaces::IsDeclaration(name))
            continue;
        const QStringView prefix = XmlNamespaces::DeclaredPrefix(name);
        if (prefix.isEmpty() || value.isEmpty() ||
            !XmlNamespaces::Resolve(declared, outer, prefix).value_or(QString()).isEmpty())
            continue;
        declared.insert(prefix.toString(), value);
        added.append({name, value});
    }
    const auto key = [](const QString& name, const std::optional<QString>& uri) {
        if (!uri || uri->isEmpty())
            return name;
        // No name begins with "{": the key of a name in a namespace is never
        // that of a name without one.
        return u'{' + *uri + u'}' + XmlNamespaces::LocalNameOf(name).toString();
    };
    const auto uriOf = [&outer](const XmlNamespaces::Scope& scope, const QString& name) {
        const QStringView prefix = XmlNamespaces::PrefixOf(name);
        return prefix.isEmpty() ? std::nullopt : XmlNamespaces::Resolve(scope, outer, prefix);
    };
    QHash<QString, qsizetype> byKey;
    byKey.reserve(held.size() + later.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (!XmlNamespaces::IsDeclaration(held[i].first))
            byKey.insert(key(held[i].first, uriOf(declared, held[i].first)), i);
    }
    for (auto& attribute : later) {
        if (XmlNamespaces::IsDeclaration(attribute.first))
            continue;
        const std::optional<QString> uri = uriOf(own, attribute.first);
        const QString laterKey = key(attribute.first, uri);
        if (const auto found = byKey.constFind(laterKey); found != byKey.cend()) {
            const auto& [heldName, heldValue] =
                *found < held.size() ? held[*found] : added[*found - held.size()];
            if (heldValue != attribute.second)
                return AttributeConflict{attribute.first, heldValue, attribute.second, heldName,
                                         std::nullopt};
            continue;
        }
        if (uri && !uri->isEmpty()) {
            // Written on the one list, the name is to mean what it meant:
            // under its own prefix where the list binds it alike, else under
            // another the list binds to its namespace.
            const QStringView prefix = XmlNamespaces::PrefixOf(attribute.first);
            const QString onList = XmlNamespaces::Resolve(declared, outer, prefix).value_or(*uri);
            if (onList != *uri) {
                QString other;
                const auto look = [&](const XmlNamespaces::Scope& scope, bool shadowed) {
                    for (auto binding = scope.cbegin(); binding != scope.cend(); ++binding) {
                        if (!binding.key().isEmpty() && *binding == *uri &&
                            !(shadowed && declared.contains(binding.key())) &&
                            (other.isEmpty() || binding.key() < other))
                            other = binding.key();
                    }
                };
                look(declared, false);
                if (other.isEmpty() && outer)
                    look(*outer, true);
                if (other.isEmpty()) {
                    const QString declaration = XmlNamespaces::DeclarationName(prefix);
                    return AttributeConflict{declaration, onList, *uri, declaration, std::nullopt};
                }
                attribute.first =
                    other + u':' + XmlNamespaces::LocalNameOf(attribute.first).toString();
            }
        }
        byKey.insert(laterKey, held.size() + added.size());
        added.append(std::move(attribute));
    }
    // The bindings the later list's entries meant that the list written
    // does not give them go with those entries.
    if (entries) {
        entries->clear();
        QSet<QString> prefixes(own.keyBegin(), own.keyEnd());
        prefixes.unite(QSet<QString>(declared.keyBegin(), declared.keyEnd()));
        for (const QString& prefix : prefixes) {
            const std::optional<QString> meant = XmlNamespaces::Resolve(own, outer, prefix);
            const std::optional<QString> onList = XmlNamespaces::Resolve(declared, outer, prefix);
            if (meant && onList && *meant != *onList && (prefix.isEmpty() || !meant->isEmpty()))
                entries->append({XmlNamespaces::DeclarationName(prefix), *meant});
        }
        std::sort(entries->begin(), entries->end());
    }
    held.append(std::move(added));
    std::stable_sort(held.begin(), held.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::nullopt;
}

ForeignDay::ForeignDay(const ForeignXml& day, const std::optional<XmlNamespaces::Scope>& outer)
    : m_outer(outer) {
    XmlNamespaces::Declare(m_declared, day.attributes);
    m_held.reserve(day.attributes.size());
    for (qsizetype i = 0; i < day.attributes.size(); ++i) {
        if (!XmlNamespaces::IsDeclaration(day.attributes[i].first))
            m_held.insert(key(m_declared, day.attributes[i].first), i);
    }
}

std::optional<QString> ForeignDay::resolve(const XmlNamespaces::Scope& own,
                                           QStringView prefix) const {
    std::optional<QString> uri = XmlNamespaces::Resolve(own, m_outer, prefix);
    if (!uri)
        m_neededOuter = true;
    return uri;
}

QString ForeignDay::key(const XmlNamespaces::Scope& own, QStringView name) const {
    const QStringView prefix = XmlNamespaces::PrefixOf(name);
    if (prefix.isEmpty())
        return name.toString();
    const std::optional<QString> uri = resolve(own, prefix);
    if (!uri || uri->isEmpty())
        return name.toString();
    // No name begins with "{": the key of a name in a namespace is never
    // that of a name without one.
    return u'{' + *uri + u'}' + XmlNamespaces::LocalNameOf(name).toString();
}

std::optional<QString> ForeignDay::nameOnDay(QStringView name, const QString& uri) const {
    const QStringView prefix = XmlNamespaces::PrefixOf(name);
    const std::optional<QString> held = resolve(m_declared, prefix);
    if (!held || held->isEmpty() || *held == uri)
        return name.toString();
    const auto other = [&](const XmlNamespaces::Scope& scope, bool shadowed) -> QString {
        QString found;
        for (auto binding = scope.cbegin(); binding != scope.cend(); ++binding) {
            if (!binding.key().isEmpty() && *binding == uri &&
                !(shadowed && m_declared.contains(binding.key())) &&
                (found.isEmpty() || binding.key() < found))
                found = binding.key();
        }
        return found;
    };
    QString prefixOnDay = other(m_declared, false);
    if (prefixOnDay.isEmpty() && m_outer)
        prefixOnDay = other(*m_outer, true);
    if (prefixOnDay.isEmpty())
        return std::nullopt;
    return prefixOnDay + u':' + XmlNamespaces::LocalNameOf(name).toString();
}

std::optional<AttributeConflict>
ForeignDay::firstConflict(const ForeignXml& day,
                          const QList<std::pair<QString, QString>>& later) const {
    XmlNamespaces::Scope own;
    XmlNamespaces::Declare(own, later);
    for (const auto& [name, value] : later) {
        if (XmlNamespaces::IsDeclaration(name))
            continue;
        if (const auto found = m_held.constFind(key(own, name)); found != m_held.cend()) {
            const auto& [heldName, held] = day.attributes[*found];
            if (held != value)
                return AttributeConflict{name, held, value, heldName, std::nullopt};
            continue;
        }
        const QStringView prefix = XmlNamespaces::PrefixOf(name);
        if (prefix.isEmpty())
            continue;
        const std::optional<QString> uri = resolve(own, prefix);
        if (uri && !uri->isEmpty() && !nameOnDay(name, *uri))
            return AttributeConflict{
                name, QString(), value, name,
                std::pair(*uri, resolve(m_declared, prefix).value_or(QString()))};
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> ForeignDay::join(ForeignXml& day, ForeignXml later,
                                                    const std::function<void(qsizetype)>& added) {
    XmlNamespaces::Scope own;
    XmlNamespaces::Declare(own, later.attributes);
    const auto append = [&](QString name, QString value) {
        day.attributes.append({std::move(name), std::move(value)});
        added(day.attributes.size() - 1);
    };
    QList<std::pair<QString, QString>> dropped;
    for (auto& [name, value] : later.attributes) {
        if (XmlNamespaces::IsDeclaration(name))
            continue;
        QString held = key(own, name);
        if (const auto found = m_held.constFind(held); found != m_held.cend()) {
            if (day.attributes[*found].second != value)
                dropped.append({std::move(name), std::move(value)});
            continue;
        }
        const QStringView prefix = XmlNamespaces::PrefixOf(name);
        const std::optional<QString> uri = prefix.isEmpty() ? std::nullopt : resolve(own, prefix);
        if (uri && !uri->isEmpty()) {
            std::optional<QString> onDay = nameOnDay(name, *uri);
            if (!onDay) {
                dropped.append({std::move(name), std::move(value)});
                continue;
            }
            const QStringView dayPrefix = XmlNamespaces::PrefixOf(*onDay);
            if (resolve(m_declared, dayPrefix).value_or(*uri).isEmpty()) {
                m_declared.insert(dayPrefix.toString(), *uri);
                append(XmlNamespaces::DeclarationName(dayPrefix), *uri);
            }
            name = std::move(*onDay);
        }
        m_held.insert(std::move(held), day.attributes.size());
        append(std::move(name), std::move(value));
    }
    // The bindings the later entry's elements meant that the day's entry
    // does not give them.
    QList<std::pair<QString, QString>> differing;
    QSet<QString> prefixes(own.keyBegin(), own.keyEnd());
    prefixes.unite(QSet<QString>(m_declared.keyBegin(), m_declared.keyEnd()));
    for (const QString& prefix : prefixes) {
        const std::optional<QString> meant = resolve(own, prefix);
        const std::optional<QString> onDay = resolve(m_declared, prefix);
        // A prefix cannot be unbound where the day binds it; an element
        // that used it unbound was no namespace's to begin with.
        if (meant && onDay && *meant != *onDay && (prefix.isEmpty() || !meant->isEmpty()))
            differing.append({prefix, *meant});
    }
    day.elements.reserve(day.elements.size() + later.elements.size());
    for (QString& element : later.elements) {
        if (!differing.isEmpty()) {
            const QSet<QString> used = XmlNamespaces::FreePrefixes(element);
            QList<std::pair<QString, QString>> needed;
            for (const auto& binding : differing) {
                if (used.contains(binding.first))
                    needed.append(binding);
            }
            if (!needed.isEmpty())
                element = XmlNamespaces::WithDeclarations(element, needed);
        }
        day.elements.append(std::move(element));
    }
    return dropped;
}

void Printer::add(Print& into, QStringView text) const {
    // Two hashes under seeds of their own, which a file cannot know: no text
    // can be made to give another's print.
    static const size_t kSeed = QHashSeed::globalSeed();
    static const size_t kOtherSeed = ~kSeed * 0x9e3779b97f4a7c15ULL;
    into.first = qHashMulti(kSeed, into.first, text.size(), text);
    into.second = qHashMulti(kOtherSeed, into.second, text.size(), text);
}

void Printer::field(int field, QStringView text) {
    if (field >= 0 && field < kJournalFieldCount && !text.isEmpty())
        add(m_fields[size_t(field)], PimDateEntry::storedForm(field, text));
}

void Printer::weather(uint64_t symbols) {
    add(m_rest, u"weather");
    add(m_rest, QString::number(symbols));
}

void Printer::picture(QStringView name) {
    add(m_rest, u"picture");
    add(m_rest, name);
}

void Printer::foreign(const ForeignXml& parts) {
    for (const auto& [name, value] : parts.attributes) {
        add(m_rest, u"attribute");
        add(m_rest, name);
        add(m_rest, value);
    }
    for (const QString& element : parts.elements) {
        add(m_rest, u"element");
        add(m_rest, element);
    }
}

Print Printer::print() const {
    Print print = m_rest;
    for (const Print& field : m_fields) {
        print.first = qHashMulti(print.first, field.first);
        print.second = qHashMulti(print.second, field.second);
    }
    return print;
}

Print PrintOf(const PimDateEntry& entry) {
    Printer printer;
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (const std::optional<QString>& text = entry.storedValue(field))
            printer.field(field, *text);
    }
    printer.weather(entry.weatherMask());
    if (const std::optional<QString>& picture = entry.imagePath())
        printer.picture(*picture);
    if (const ForeignXml* const parts = entry.foreignXml())
        printer.foreign(*parts);
    return printer.print();
}

QString ElementName(const QString& source) {
    qsizetype end = 1;
    while (end < source.size() && !source[end].isSpace() && source[end] != u'/' &&
           source[end] != u'>')
        ++end;
    return source.left(end) + u'>';
}

} // namespace JoinedDay
