#include "JoinedDay.h"

#include <QHash>
#include <QHashSeed>

#include <algorithm>
#include <array>

namespace JoinedDay {

namespace {

// Notes in `first` that `prefix` is bound to `uri`, when it comes first in
// order among the prefixes bound to it (not the default namespace's).
void declarePrefixOf(QHash<QString, QString>& first, const QString& prefix, const QString& uri) {
    if (prefix.isEmpty() || uri.isEmpty())
        return;
    QString& found = first[uri];
    if (found.isEmpty() || prefix < found)
        found = prefix;
}

// The key of an attribute's name, one for every name of the same
// namespace and local name: the name as written where it has no namespace.
QString keyOf(const QString& name, const std::optional<QString>& uri) {
    if (!uri || uri->isEmpty())
        return name;
    // No name begins with "{": the key of a name in a namespace is never
    // that of a name without one.
    return u'{' + *uri + u'}' + XmlNamespaces::LocalNameOf(name).toString();
}

// Whether two values of an entry's attribute are one: under canonical
// equivalence, as its texts are compared.
bool sameValue(QStringView held, QStringView later) {
    return held == later || Canonical(held).view() == Canonical(later).view();
}

} // namespace

const QStringList& OuterPrefixes::of(const XmlNamespaces::Scope& outer, const QString& uri) {
    // The scope is shared, never changed in place: another is made when
    // the reading meets another list of entries.
    if (m_made == 0 || !m_scope.isSharedWith(outer)) {
        m_scope = outer;
        m_of.clear();
        for (auto binding = outer.cbegin(); binding != outer.cend(); ++binding) {
            if (!binding.key().isEmpty())
                m_of[*binding].append(binding.key());
        }
        for (QStringList& prefixes : m_of)
            std::sort(prefixes.begin(), prefixes.end());
        ++m_made;
    }
    static const QStringList none;
    const auto found = m_of.constFind(uri);
    return found == m_of.cend() ? none : *found;
}

void OuterPrefixes::declare(XmlNamespaces::Scope& outer,
                            const QList<std::pair<QString, QString>>& attributes) {
    const bool following = m_made > 0 && m_scope.isSharedWith(outer);
    // Shared with the table, the scope would be copied whole at its first change.
    m_scope = XmlNamespaces::Scope();
    bool changed = false;
    for (const auto& [name, uri] : attributes) {
        if (!XmlNamespaces::IsDeclaration(name))
            continue;
        const QString prefix = XmlNamespaces::DeclaredPrefix(name).toString();
        const auto found = std::as_const(outer).constFind(prefix);
        if (found != outer.cend() && *found == uri)
            continue;
        if (following && !prefix.isEmpty()) {
            if (found != outer.cend()) {
                const auto row = m_of.find(*found);
                row->removeAt(std::lower_bound(row->cbegin(), row->cend(), prefix) - row->cbegin());
                if (row->isEmpty())
                    m_of.erase(row);
            }
            QStringList& row = m_of[uri];
            row.insert(std::lower_bound(row.cbegin(), row.cend(), prefix) - row.cbegin(), prefix);
            changed = true;
        }
        outer.insert(prefix, uri);
    }
    if (following) {
        m_scope = outer;
        m_made += changed ? 1 : 0;
    }
}

std::optional<AttributeConflict> JoinAttributes(QList<std::pair<QString, QString>>& held,
                                                QList<std::pair<QString, QString>> later,
                                                const std::optional<XmlNamespaces::Scope>& outer) {
    ListsJoiner joiner(held, outer);
    const std::optional<AttributeConflict> conflict = joiner.join(held, std::move(later));
    if (!conflict)
        std::stable_sort(held.begin(), held.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return conflict;
}

ListsJoiner::ListsJoiner(const QList<std::pair<QString, QString>>& held,
                         const std::optional<XmlNamespaces::Scope>& outer)
    : m_outer(outer) {
    XmlNamespaces::Scope declared;
    XmlNamespaces::Declare(declared, held);
    for (auto binding = declared.cbegin(); binding != declared.cend(); ++binding)
        declare(binding.key(), *binding);
    m_held.reserve(held.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        fileHeld(held, i);
        if (held[i].first == u"xmlns:")
            m_laterDefault = held[i].second;
    }
}

void ListsJoiner::declare(const QString& prefix, const QString& uri) {
    m_declared.insert(prefix, uri);
    declarePrefixOf(m_declaredPrefixOf, prefix, uri);
    // "xml" means the same everywhere.
    if (prefix == u"xml")
        return;
    const std::optional<QString> meant =
        m_outer ? std::optional(m_outer->value(prefix)) : std::nullopt;
    if (meant && *meant != uri && (prefix.isEmpty() || !meant->isEmpty()))
        m_otherThanOuter.insert(prefix, *meant);
    else
        m_otherThanOuter.remove(prefix);
}

void ListsJoiner::fileHeld(const QList<std::pair<QString, QString>>& held, qsizetype index) {
    const QString& name = held[index].first;
    m_held.insert(held[index]);
    if (XmlNamespaces::IsDeclaration(name))
        return;
    const QStringView prefix = XmlNamespaces::PrefixOf(name);
    const std::optional<QString> uri =
        prefix.isEmpty() ? std::nullopt : XmlNamespaces::Resolve(m_declared, m_outer, prefix);
    if (!prefix.isEmpty() && (!uri || uri->isEmpty()))
        m_asWritten[prefix.toString()].append(index);
    file(held, keyOf(name, uri), index);
}

void ListsJoiner::file(const QList<std::pair<QString, QString>>& held, const QString& key,
                       qsizetype index) {
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end()) {
        m_byKey.insert(key, index);
    } else if (after(held, index, *found)) {
        m_shadowed[key].append(*found);
        *found = index;
    } else {
        m_shadowed[key].append(index);
    }
}

std::optional<QString> ListsJoiner::laterBinding(const QString& prefix) const {
    if (!m_own.contains(prefix))
        return m_otherThanOuter.contains(prefix) ? std::optional(m_otherThanOuter.value(prefix))
                                                 : std::nullopt;
    const std::optional<QString> meant = XmlNamespaces::Resolve(m_own, m_outer, prefix);
    const std::optional<QString> written = XmlNamespaces::Resolve(m_declared, m_outer, prefix);
    if (meant && written && *meant != *written && (prefix.isEmpty() || !meant->isEmpty()))
        return meant;
    return std::nullopt;
}

QString ListsJoiner::outerPrefixOf(const QString& uri, const XmlNamespaces::Scope& bound,
                                   QHash<QString, qsizetype>& from) {
    const QStringList& prefixes = m_outerPrefixes.of(*m_outer, uri);
    if (prefixes.isEmpty())
        return QString();
    qsizetype& declared = m_outerDeclared[uri];
    while (declared < prefixes.size() && m_declared.contains(prefixes[declared]))
        ++declared;
    // Within one later list, `bound` too binds ever more.
    auto at = from.find(uri);
    if (at == from.end())
        at = from.insert(uri, declared);
    while (*at < prefixes.size() &&
           (m_declared.contains(prefixes[*at]) || bound.contains(prefixes[*at])))
        ++*at;
    return *at < prefixes.size() ? prefixes[*at] : QString();
}

std::optional<AttributeConflict> ListsJoiner::join(QList<std::pair<QString, QString>>& held,
                                                   QList<std::pair<QString, QString>> later) {
    // The names of the list written mean what its declarations bind within
    // `outer`; those of the later list what its own bind there.
    XmlNamespaces::Scope own;
    XmlNamespaces::Declare(own, later);
    // A declaration of a prefix the list written leaves unbound joins it:
    // no namespace-well-formed part of another list uses that prefix.
    XmlNamespaces::Scope bound;
    QHash<QString, QString> boundPrefixOf;
    const auto onList = [&](QStringView prefix) {
        if (prefix != u"xml") {
            if (const auto found = bound.constFind(prefix.toString()); found != bound.cend())
                return std::optional(*found);
        }
        return XmlNamespaces::Resolve(m_declared, m_outer, prefix);
    };
    QList<std::pair<QString, QString>> added;
    for (const auto& [name, value] : later) {
        if (!XmlNamespaces::IsDeclaration(name))
            continue;
        const QStringView prefix = XmlNamespaces::DeclaredPrefix(name);
        if (prefix.isEmpty() || value.isEmpty() || !onList(prefix).value_or(QString()).isEmpty())
            continue;
        bound.insert(prefix.toString(), value);
        declarePrefixOf(boundPrefixOf, prefix.toString(), value);
        added.append({name, value});
    }
    // The attributes held compared as written whose prefix those bind now
    // mean a name in a namespace.
    QHash<QString, qsizetype> rebound;
    for (auto binding = bound.cbegin(); binding != bound.cend(); ++binding) {
        for (const qsizetype index : m_asWritten.value(binding.key())) {
            const QString key = keyOf(held[index].first, *binding);
            const auto found = rebound.find(key);
            if (found == rebound.end())
                rebound.insert(key, index);
            else if (after(held, index, *found))
                *found = index;
        }
    }
    QHash<QString, qsizetype> addedByKey;
    QHash<QString, qsizetype> outerFrom;
    for (auto& attribute : later) {
        if (XmlNamespaces::IsDeclaration(attribute.first))
            continue;
        const QStringView laterPrefix = XmlNamespaces::PrefixOf(attribute.first);
        const std::optional<QString> uri = laterPrefix.isEmpty()
                                               ? std::nullopt
                                               : XmlNamespaces::Resolve(own, m_outer, laterPrefix);
        const QString laterKey = keyOf(attribute.first, uri);
        std::optional<qsizetype> heldAt;
        if (const auto found = m_byKey.constFind(laterKey); found != m_byKey.cend())
            heldAt = *found;
        if (const auto found = rebound.constFind(laterKey);
            found != rebound.cend() && (!heldAt || after(held, *found, *heldAt)))
            heldAt = *found;
        const std::pair<QString, QString>* match = heldAt ? &held[*heldAt] : nullptr;
        if (!match) {
            if (const auto found = addedByKey.constFind(laterKey); found != addedByKey.cend())
                match = &added[*found];
        }
        if (match) {
            if (!sameValue(match->second, attribute.second))
                return AttributeConflict{attribute.first, match->second, attribute.second,
                                         match->first, std::nullopt};
            continue;
        }
        if (uri && !uri->isEmpty()) {
            // Written on the one list, the name is to mean what it meant:
            // under its own prefix where the list binds it alike, else under
            // another the list binds to its namespace.
            const QStringView prefix = XmlNamespaces::PrefixOf(attribute.first);
            const QString listUri = onList(prefix).value_or(*uri);
            if (listUri != *uri) {
                QString other = m_declaredPrefixOf.value(*uri);
                if (const QString boundOther = boundPrefixOf.value(*uri);
                    !boundOther.isEmpty() && (other.isEmpty() || boundOther < other))
                    other = boundOther;
                if (other.isEmpty() && m_outer)
                    other = outerPrefixOf(*uri, bound, outerFrom);
                if (other.isEmpty()) {
                    const QString declaration = XmlNamespaces::DeclarationName(prefix);
                    return AttributeConflict{declaration, listUri, *uri, declaration, std::nullopt};
                }
                attribute.first =
                    other + u':' + XmlNamespaces::LocalNameOf(attribute.first).toString();
            }
        }
        addedByKey.insert(laterKey, added.size());
        added.append(std::move(attribute));
    }
    // The list joins: what it binds, the attributes held that now have a
    // namespace, and its own attributes, filed as the next list finds them,
    // in order by name (as held is put once joining is done).
    for (auto binding = bound.cbegin(); binding != bound.cend(); ++binding)
        declare(binding.key(), *binding);
    if (!m_inOrder) {
        m_inOrder = true;
        for (auto shadowed = m_shadowed.begin(); shadowed != m_shadowed.end(); ++shadowed) {
            qsizetype& last = m_byKey[shadowed.key()];
            for (qsizetype& other : *shadowed) {
                if (after(held, other, last))
                    std::swap(other, last);
            }
        }
    }
    for (auto binding = bound.cbegin(); binding != bound.cend(); ++binding) {
        const QList<qsizetype> rekeyed = m_asWritten.take(binding.key());
        for (const qsizetype index : rekeyed) {
            m_byKey.remove(held[index].first);
            m_shadowed.remove(held[index].first);
        }
        for (const qsizetype index : rekeyed)
            file(held, keyOf(held[index].first, *binding), index);
    }
    for (auto& attribute : added) {
        held.append(std::move(attribute));
        fileHeld(held, held.size() - 1);
    }
    // The bindings the later list's entries meant that the list written
    // does not give them go with those entries: the default namespace as
    // the list written binds it before a declaration named "xmlns:" joins,
    // the prefixes looked up as its entries use them.
    m_own = std::move(own);
    m_entriesDefault = laterBinding(QString());
    m_rebindsEntries = m_entriesDefault || !m_otherThanOuter.isEmpty() ||
                       std::any_of(m_own.keyBegin(), m_own.keyEnd(), [&](const QString& prefix) {
                           return laterBinding(prefix).has_value();
                       });
    if (m_laterDefault) {
        declare(QString(), *m_laterDefault);
        m_laterDefault.reset();
    }
    return std::nullopt;
}

ForeignDay::ForeignDay(const ForeignXml& day, const std::optional<XmlNamespaces::Scope>& outer,
                       OuterPrefixes* prefixes)
    : m_outer(outer), m_sharedPrefixes(prefixes) {
    XmlNamespaces::Declare(m_declared, day.attributes);
    for (auto binding = m_declared.cbegin(); binding != m_declared.cend(); ++binding)
        declarePrefixOf(m_declaredPrefixOf, binding.key(), *binding);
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
    QString prefixOnDay = m_declaredPrefixOf.value(uri);
    if (prefixOnDay.isEmpty() && m_outer)
        prefixOnDay = outerPrefixOf(uri);
    if (prefixOnDay.isEmpty())
        return std::nullopt;
    return prefixOnDay + u':' + XmlNamespaces::LocalNameOf(name).toString();
}

QString ForeignDay::outerPrefixOf(const QString& uri) const {
    OuterPrefixes& table = m_sharedPrefixes ? *m_sharedPrefixes : m_ownPrefixes;
    const QStringList& prefixes = table.of(*m_outer, uri);
    if (m_outerBoundFor != table.made()) {
        m_outerBound.clear();
        m_outerBoundFor = table.made();
    }
    if (prefixes.isEmpty())
        return QString();
    qsizetype& bound = m_outerBound[uri];
    while (bound < prefixes.size() && m_declared.contains(prefixes[bound]))
        ++bound;
    return bound < prefixes.size() ? prefixes[bound] : QString();
}

QString ForeignDay::meaning(const XmlNamespaces::Scope& in, const XmlNamespaces::Scope& own,
                            QStringView value) const {
    const Canonical canonical(value);
    return XmlNamespaces::WithNamedPrefixes(
        canonical.view(), [&](QStringView prefix) -> std::optional<QString> {
            const QString bound = prefix.toString();
            if (!m_outer && !own.contains(bound) && !m_declared.contains(bound))
                return std::nullopt;
            std::optional<QString> uri = resolve(in, prefix);
            if (!uri || uri->isEmpty())
                return std::nullopt;
            return u'\x01' + *uri + u'\x01';
        });
}

bool ForeignDay::sameValue(QStringView held, const XmlNamespaces::Scope& own,
                           QStringView later) const {
    if (!held.contains(u':') && !later.contains(u':'))
        return JoinedDay::sameValue(held, later);
    return meaning(m_declared, own, held) == meaning(own, own, later);
}

namespace {

// Adds the prefixes the parts name, from the element and the attribute at
// those indexes on.
void addNamed(QSet<QString>& into, const ForeignXml& parts, qsizetype elementsFrom = 0,
              qsizetype attributesFrom = 0) {
    for (qsizetype i = elementsFrom; i < parts.elements.size(); ++i)
        into.unite(XmlNamespaces::FreePrefixes(parts.elements[i]));
    for (qsizetype i = attributesFrom; i < parts.attributes.size(); ++i) {
        const auto& [name, text] = parts.attributes[i];
        if (XmlNamespaces::IsDeclaration(name))
            continue;
        into.insert(XmlNamespaces::PrefixOf(name).toString());
        into.unite(XmlNamespaces::NamedPrefixes(text));
    }
}

} // namespace

const QSet<QString>& ForeignDay::namedOnDay(const ForeignXml& day) {
    addNamed(m_namedOnDay, day, m_namedElements, m_namedAttributes);
    m_namedElements = day.elements.size();
    m_namedAttributes = day.attributes.size();
    return m_namedOnDay;
}

QString ForeignDay::valueOnDay(const QString& value, const XmlNamespaces::Scope& own,
                               const ForeignXml& day, const ForeignXml& later,
                               std::optional<QSet<QString>>& namedLater,
                               const std::function<void(const QString&, const QString&)>& declare) {
    return XmlNamespaces::WithNamedPrefixes(value, [&](QStringView prefix) -> std::optional<QString> {
        const QString written = prefix.toString();
        if (!own.contains(written) && !m_declared.contains(written))
            return std::nullopt;
        const std::optional<QString> meant = resolve(own, prefix);
        if (!meant || meant->isEmpty())
            return std::nullopt;
        const std::optional<QString> onDay = resolve(m_declared, prefix);
        if (!onDay || *onDay == *meant)
            return std::nullopt;
        // Where the day leaves the prefix unbound, its entry binds it, but
        // for a prefix a value or a text of the day names: that would then
        // name the namespace too.
        if (onDay->isEmpty() && !namedOnDay(day).contains(written)) {
            declare(written, *meant);
            return std::nullopt;
        }
        QString other = m_declaredPrefixOf.value(*meant);
        if (other.isEmpty() && m_outer)
            other = outerPrefixOf(*meant);
        if (other.isEmpty()) {
            // A prefix of the day's own, which no part of the day or of the
            // later entry names, nor the scope around them binds: while
            // that scope is not known, it is looked at once it is.
            if (!namedLater) {
                namedLater.emplace();
                addNamed(*namedLater, later);
            }
            const QSet<QString>& onDayNamed = namedOnDay(day);
            if (!m_outer)
                m_neededOuter = true;
            int& next = m_madeNext[written];
            while (other.isEmpty()) {
                const QString made = written + QString::number(++next);
                if (!m_declared.contains(made) && !onDayNamed.contains(made) &&
                    !namedLater->contains(made) && (!m_outer || !m_outer->contains(made)))
                    other = made;
            }
            declare(other, *meant);
        }
        return other + u':';
    });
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
            if (!sameValue(held, own, value))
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
    const auto declare = [&](const QString& prefix, const QString& uri) {
        m_declared.insert(prefix, uri);
        declarePrefixOf(m_declaredPrefixOf, prefix, uri);
        append(XmlNamespaces::DeclarationName(prefix), uri);
    };
    std::optional<QSet<QString>> named;
    QList<std::pair<QString, QString>> dropped;
    for (auto& [name, value] : later.attributes) {
        if (XmlNamespaces::IsDeclaration(name))
            continue;
        QString held = key(own, name);
        if (const auto found = m_held.constFind(held); found != m_held.cend()) {
            if (!sameValue(day.attributes[*found].second, own, value))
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
            if (resolve(m_declared, dayPrefix).value_or(*uri).isEmpty())
                declare(dayPrefix.toString(), *uri);
            name = std::move(*onDay);
        }
        if (value.contains(u':'))
            value = valueOnDay(value, own, day, later, named, declare);
        m_held.insert(std::move(held), day.attributes.size());
        append(std::move(name), std::move(value));
    }
    // A prefix that one of the two entries binds and the other leaves to
    // the scope around them needs that scope.
    if (!m_outer) {
        const auto bound = [](const XmlNamespaces::Scope& scope) {
            return scope.size() - (scope.contains(QStringLiteral("xml")) ? 1 : 0);
        };
        qsizetype both = 0;
        for (auto prefix = own.keyBegin(); prefix != own.keyEnd(); ++prefix)
            both += *prefix != u"xml" && m_declared.contains(*prefix) ? 1 : 0;
        if (bound(own) > both || bound(m_declared) > both)
            m_neededOuter = true;
    }
    // The binding the later entry's elements meant for a prefix when the
    // day's entry does not give it them. Only a prefix one of the two binds
    // can differ; each element's own are looked up, so that the time grows
    // with the elements, not with them times the declarations.
    const auto differing = [&](const QString& prefix) -> std::optional<QString> {
        if (!own.contains(prefix) && !m_declared.contains(prefix))
            return std::nullopt;
        const std::optional<QString> meant = XmlNamespaces::Resolve(own, m_outer, prefix);
        const std::optional<QString> onDay = XmlNamespaces::Resolve(m_declared, m_outer, prefix);
        // A prefix cannot be unbound where the day binds it; an element
        // that used it unbound was no namespace's to begin with.
        if (meant && onDay && *meant != *onDay && (prefix.isEmpty() || !meant->isEmpty()))
            return meant;
        return std::nullopt;
    };
    const bool mayDiffer = !own.isEmpty() || !m_declared.isEmpty();
    for (QString& element : later.elements) {
        if (mayDiffer) {
            QList<std::pair<QString, QString>> needed;
            for (const QString& prefix : XmlNamespaces::FreePrefixes(element)) {
                if (std::optional<QString> meant = differing(prefix))
                    needed.append({prefix, std::move(*meant)});
            }
            if (!needed.isEmpty()) {
                std::sort(needed.begin(), needed.end());
                element = XmlNamespaces::WithDeclarations(element, needed);
            }
        }
        day.elements.append(std::move(element));
    }
    return dropped;
}

Canonical::Canonical(QStringView text) : m_text(text) {
    // No character below U+0300 composes with another or decomposes: a text
    // of them alone is in its canonical form already.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; }))
        return;
    QString normalized = text.toString().normalized(QString::NormalizationForm_C);
    if (normalized != text)
        m_owned = std::move(normalized);
}

namespace {

// Adds a text to a print. Two hashes under seeds of their own, which a file
// cannot know: no text can be made to give another's print.
void addTo(Print& into, QStringView text) {
    static const size_t kSeed = QHashSeed::globalSeed();
    static const size_t kOtherSeed = ~kSeed * 0x9e3779b97f4a7c15ULL;
    into.first = qHashMulti(kSeed, into.first, text.size(), text);
    into.second = qHashMulti(kOtherSeed, into.second, text.size(), text);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Appends to `text` the text of markup with its line ends as a parser gives
// them, its references resolved (those to entities the document declares
// stay as written: their text is the same wherever they stand); in an
// attribute's value each blank is a space.
void appendResolved(QString& text, QStringView markup, bool attribute) {
    if (std::none_of(markup.begin(), markup.end(), [attribute](QChar c) {
            return c == u'&' || c == u'\r' || (attribute && isBlank(c));
        })) {
        text += markup;
        return;
    }
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == u'\r') {
            if (i + 1 < markup.size() && markup[i + 1] == u'\n')
                ++i;
            text += attribute ? u' ' : u'\n';
        } else if (attribute && isBlank(c)) {
            text += u' ';
        } else if (c == u'&') {
            const qsizetype end = markup.indexOf(u';', i);
            if (end < 0) {
                text += markup.sliced(i);
                break;
            }
            const QStringView name = markup.sliced(i + 1, end - i - 1);
            static const std::array<std::pair<QStringView, QChar>, 5> predefined{
                {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"quot", u'"'}}};
            const auto known =
                std::find_if(predefined.begin(), predefined.end(),
                             [&](const auto& entity) { return entity.first == name; });
            bool read = false;
            if (known != predefined.end()) {
                text += known->second;
                read = true;
            } else if (name.startsWith(u'#')) {
                const bool hex = name.startsWith(u"#x");
                const uint code = name.sliced(hex ? 2 : 1).toUInt(&read, hex ? 16 : 10);
                if (read) {
                    const char32_t character = code;
                    text += QStringView(QString::fromUcs4(&character, 1));
                }
            }
            if (!read)
                text += markup.sliced(i, end - i + 1);
            i = end;
        } else {
            text += c;
        }
    }
}

// Adds to a print the meaning of one element of another program's, from
// its well-formed markup, its prefixes resolved by its own declarations and
// then by the printer's in its entry (`entry`) and the scope around it.
class MarkupPrint {
public:
    MarkupPrint(const Printer& printer, const XmlNamespaces::Scope& entry,
                const std::function<void(QStringView)>& add)
        : m_printer(printer), m_entry(entry), m_add(add) {}
    void run(QStringView markup);

private:
    // The namespace of an element's or attribute's name; none when it has
    // no prefix (an attribute) or no declaration binds its prefix.
    std::optional<QString> uri(QStringView name, bool element) const;
    // The namespace a prefix names there; none when no declaration binds it.
    std::optional<QString> uriOf(QStringView prefix) const;
    // The name's key: namespace and local name, or the name as written.
    QString key(QStringView name, bool element) const;
    // Adds a value or a text: what the prefixes it may name mean in place
    // of them, where they are bound, so that "p:Thing" under two prefixes of
    // one namespace is one value, and under two namespaces two.
    void addNaming(QStringView text);
    void text(bool closing);
    void startTag(QStringView markup, qsizetype& at);

    const Printer& m_printer;
    const XmlNamespaces::Scope& m_entry;
    const std::function<void(QStringView)>& m_add;
    // The URIs each prefix is bound to within the element, innermost last,
    // and the prefixes each open element declares.
    QHash<QString, std::vector<QString>> m_bound;
    std::vector<std::vector<QString>> m_declared;
    QString m_text;
    // Nothing but text stands since the start tag of an element not yet ended.
    bool m_justOpened = false;
};

std::optional<QString> MarkupPrint::uri(QStringView name, bool element) const {
    const QStringView prefix = XmlNamespaces::PrefixOf(name);
    if (prefix.isEmpty() && !element)
        return std::nullopt;
    return uriOf(prefix);
}

std::optional<QString> MarkupPrint::uriOf(QStringView prefix) const {
    if (!m_bound.isEmpty()) {
        if (const auto found = m_bound.constFind(prefix.toString());
            found != m_bound.cend() && !found->empty())
            return found->back();
    }
    return m_printer.uri(m_entry, prefix);
}

QString MarkupPrint::key(QStringView name, bool element) const {
    if (const std::optional<QString> found = uri(name, element))
        return u'\x01' + *found + u'\x01' + XmlNamespaces::LocalNameOf(name).toString();
    return name.toString();
}

void MarkupPrint::addNaming(QStringView text) {
    if (!text.contains(u':')) {
        m_add(text);
        return;
    }
    m_add(XmlNamespaces::WithNamedPrefixes(text, [this](QStringView prefix) {
        std::optional<QString> found = uriOf(prefix);
        if (found)
            *found = u'\x01' + *found + u'\x01';
        return found;
    }));
}

// Adds the text gathered since the last markup; white space alone is passed
// over unless it is all an element holds (`closing`, before its end tag).
void MarkupPrint::text(bool closing) {
    if (m_text.isEmpty())
        return;
    if (!(closing && m_justOpened) && std::all_of(m_text.begin(), m_text.end(), isBlank)) {
        m_text.resize(0);
        return;
    }
    m_add(u"text");
    addNaming(Canonical(m_text).view());
    m_text.resize(0);
}

void MarkupPrint::startTag(QStringView markup, qsizetype& at) {
    qsizetype i = at + 1;
    while (i < markup.size() && !isBlank(markup[i]) && markup[i] != u'/' && markup[i] != u'>')
        ++i;
    const QStringView name = markup.sliced(at + 1, i - at - 1);
    QList<std::pair<QStringView, QString>> attributes;
    std::vector<QString> declared;
    for (;;) {
        while (i < markup.size() && isBlank(markup[i]))
            ++i;
        if (i >= markup.size() || markup[i] == u'/' || markup[i] == u'>')
            break;
        const qsizetype nameStart = i;
        while (i < markup.size() && !isBlank(markup[i]) && markup[i] != u'=')
            ++i;
        const QStringView attribute = markup.sliced(nameStart, i - nameStart);
        while (i < markup.size() && markup[i] != u'"' && markup[i] != u'\'')
            ++i;
        if (i >= markup.size())
            break;
        const qsizetype close = markup.indexOf(markup[i], i + 1);
        const qsizetype end = close < 0 ? markup.size() : close;
        QString value;
        appendResolved(value, markup.sliced(i + 1, end - i - 1), true);
        i = end + 1;
        if (XmlNamespaces::IsDeclaration(attribute)) {
            QString prefix = XmlNamespaces::DeclaredPrefix(attribute).toString();
            m_bound[prefix].push_back(std::move(value));
            declared.push_back(std::move(prefix));
        } else {
            attributes.append({attribute, std::move(value)});
        }
    }
    const bool empty = i < markup.size() && markup[i] == u'/';
    const qsizetype close = markup.indexOf(u'>', i);
    at = close < 0 ? markup.size() : close + 1;
    m_declared.push_back(std::move(declared));
    m_add(u"start");
    if (const std::optional<QString> found = uri(name, true)) {
        m_add(*found);
        m_add(XmlNamespaces::LocalNameOf(name));
    } else {
        m_add(u"\x02");
        m_add(name);
    }
    // The attributes as a set: in the order of their keys.
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(attributes.size());
    for (auto& [attribute, value] : attributes)
        keyed.append({key(attribute, false), std::move(value)});
    std::sort(keyed.begin(), keyed.end());
    for (const auto& [attribute, value] : keyed) {
        m_add(attribute);
        addNaming(Canonical(value).view());
    }
    m_justOpened = !empty;
    if (empty) {
        m_add(u"end");
        for (const QString& prefix : m_declared.back())
            m_bound[prefix].pop_back();
        m_declared.pop_back();
    }
}

void MarkupPrint::run(QStringView markup) {
    qsizetype at = 0;
    while (at < markup.size()) {
        if (markup[at] != u'<') {
            qsizetype next = markup.indexOf(u'<', at);
            if (next < 0)
                next = markup.size();
            appendResolved(m_text, markup.sliced(at, next - at), false);
            at = next;
            continue;
        }
        const QStringView rest = markup.sliced(at);
        const auto until = [&](QStringView close) {
            const qsizetype found = markup.indexOf(close, at);
            return found < 0 ? markup.size() : found + close.size();
        };
        if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype end = until(u"]]>");
            m_text += markup.sliced(at + 9, std::max<qsizetype>(0, end - at - 12));
            at = end;
        } else if (rest.startsWith(u"<!--") || rest.startsWith(u"<?")) {
            text(false);
            m_justOpened = false;
            const qsizetype end = until(rest.startsWith(u"<?") ? u"?>" : u"-->");
            m_add(rest.startsWith(u"<?") ? u"instruction" : u"comment");
            m_add(markup.sliced(at, end - at));
            at = end;
        } else if (rest.startsWith(u"</")) {
            text(true);
            m_justOpened = false;
            m_add(u"end");
            if (!m_declared.empty()) {
                for (const QString& prefix : m_declared.back())
                    m_bound[prefix].pop_back();
                m_declared.pop_back();
            }
            at = until(u">");
        } else {
            text(false);
            startTag(markup, at);
        }
    }
    text(false);
}

} // namespace

std::optional<QString> Printer::uri(const XmlNamespaces::Scope& entry, QStringView prefix) const {
    std::optional<QString> found = XmlNamespaces::Resolve(entry, m_outer, prefix);
    if (!found) {
        if (m_needed)
            m_needed->insert(prefix.toString());
        found.emplace();
    }
    // A prefix bound nowhere names no namespace: its name is compared as
    // written. An element without one is in the default namespace, if any.
    if (found->isEmpty() && !prefix.isEmpty())
        return std::nullopt;
    return found;
}

Print Printer::element(QStringView markup, const XmlNamespaces::Scope& entry) const {
    Print print;
    const std::function<void(QStringView)> add = [&print](QStringView text) { addTo(print, text); };
    MarkupPrint(*this, entry, add).run(markup);
    return print;
}

void HeldElements::hold(const ForeignXml& day, const std::optional<XmlNamespaces::Scope>& outer,
                        QSet<QString>* needed) {
    XmlNamespaces::Scope entry;
    XmlNamespaces::Declare(entry, day.attributes);
    const Printer printer(outer, needed);
    for (const QString& markup : day.elements)
        ++m_times[printer.element(markup, entry)];
}

void HeldElements::leaveNew(ForeignXml& later, const std::optional<XmlNamespaces::Scope>& outer,
                            QSet<QString>* needed) {
    XmlNamespaces::Scope entry;
    XmlNamespaces::Declare(entry, later.attributes);
    const Printer printer(outer, needed);
    // How many times the entry holds each element up to the one looked at:
    // the day holds the element that many times once it is added.
    QHash<Print, qsizetype> counted;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < later.elements.size(); ++i) {
        const Print print = printer.element(later.elements[i], entry);
        const qsizetype count = ++counted[print];
        qsizetype& held = m_times[print];
        if (count <= held)
            continue;
        held = count;
        if (kept != i)
            later.elements[kept] = std::move(later.elements[i]);
        ++kept;
    }
    later.elements.resize(kept);
}

QString ElementName(const QString& source) {
    qsizetype end = 1;
    while (end < source.size() && !source[end].isSpace() && source[end] != u'/' &&
           source[end] != u'>')
        ++end;
    return source.left(end) + u'>';
}

} // namespace JoinedDay
