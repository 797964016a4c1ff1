// What a day written in several entries of a journal file keeps of its later
// entries: the one rule of the three places that join such entries into the
// day's (the reading, within each part of the text it reads at once; the
// reading's data put into the journal, across the parts; the entry list,
// against the days it holds: EntryJoiner in DateEntryList.h).
//
// - An entry that repeats what its day holds adds nothing, wherever each
//   stands and however its markup is written.
// - A field keeps each text once, in the order read, joined by "; ": a later
//   text adds each of its "; "-separated pieces as many times as it holds it
//   beyond what the texts the day holds for the field do, as the field
//   stores them ("x" in Exercise and Fun is the check mark) and under
//   canonical equivalence (NFC), the day keeping the form it had first.
// - The Anniversaries are the journal's table's, one text a date, which each
//   entry sets in turn: they are never joined.
// - The weather symbols add up; the first picture stays.
// - Another program's elements count as a field's pieces do: a later entry
//   adds each, known by what it means (Printer: a prefix a value or a text
//   may name, as ref="p:Thing", counts by the namespace it names), as many
//   times as it holds it beyond what the day holds, in the order read
//   (HeldElements); its attributes once each, a later entry's new ones
//   after the day's. Two attributes are one when their namespace and local
//   name are, whatever their prefixes; their values compare under canonical
//   equivalence and by the namespaces the prefixes they may name name, the
//   day keeping the form it had first. One the day holds with another value
//   cannot be kept: the reading meets it as damage, the entry list keeps
//   the day's value.
// - A joined day means under XML namespaces what each of its entries meant:
//   a later entry's declarations go with its elements that use them, not
//   onto the day's entry, whose own elements and fields they would move;
//   one of its attributes whose prefix the day leaves unbound brings its
//   declaration along, one whose prefix the day binds to another namespace
//   is written with a prefix the day binds to its own, and cannot be kept
//   when there is none. A prefix its attribute's value may name is carried
//   alike, but where the day has no prefix for its namespace: the day's
//   entry then declares one made for it (the prefix and a number).
// - A later entry whose fields, weather or picture stand in another default
//   namespace than the day's cannot be joined: written on the day's entry,
//   they would move into the day's. The reading meets it as damage.
// - An element of a later entry that holds markup through an entity is
//   kept with the declarations of the prefixes that markup uses, as its
//   source does not show them.
//
// The attributes of the journal's lists of entries, when a file holds
// several, are joined each once, by their namespaces and with their values
// compared as a day's are (JoinAttributes); one two lists give different
// values is met as damage.
// The one list written keeps the first list's declarations: a later list's
// that bind otherwise go onto its own entries, which mean what they meant.
#pragma once

#include "PimDateEntry.h"
#include "PimFields.h"
#include "XmlNamespaces.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringTokenizer>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace JoinedDay {

// What a later entry's text for a field is to the day's.
enum class Text : uint8_t {
    Repeats, // adds nothing to the day
    Joins,   // is joined after the day's texts
    Sets,    // sets the day's text in turn (the Anniversaries)
};

// A text as it is compared with another: under canonical equivalence (NFC),
// so that a text a tool decomposed is still the text it was. Most texts need
// no change and are viewed where they stand.
class Canonical {
public:
    explicit Canonical(QStringView text);
    QStringView view() const { return m_owned.isNull() ? m_text : QStringView(m_owned); }
    // Whether the form compared is a string of its own, not the text viewed.
    bool owned() const { return !m_owned.isNull(); }
    QString take() { return std::move(m_owned); }

private:
    QStringView m_text;
    QString m_owned;
};

// Calls `each` with each "; "-separated piece of a text for the field (as
// the field stores it; empty ones too), its canonical form (the piece
// itself, or a string that lives only for the call), and how many times the
// text holds that form up to and with this piece.
template <typename Each> void CountPieces(int field, QStringView text, Each&& each) {
    const QStringView stored = PimDateEntry::storedForm(field, text);
    if (!stored.contains(u"; ")) {
        const Canonical canonical(stored);
        each(stored, canonical.view(), qsizetype(1));
        return;
    }
    // The forms of this text's pieces that are strings of their own stay
    // here while `counts` views them.
    std::vector<QString> owned;
    QHash<QStringView, qsizetype> counts;
    for (const QStringView piece : stored.tokenize(u"; ")) {
        Canonical canonical(piece);
        QStringView key = canonical.view();
        if (canonical.owned()) {
            owned.push_back(canonical.take());
            key = owned.back();
        }
        const qsizetype count = ++counts[key];
        each(piece, key, count);
    }
}

// `held` answers how many times the day holds a piece's canonical form for
// the field, in all its texts. A text repeats when it holds none of its
// pieces more times than the day does.
template <typename Held> Text LaterText(int field, QStringView text, Held&& held) {
    if (field == kFieldAnniversaries)
        return Text::Sets;
    bool repeats = true;
    CountPieces(field, text, [&](QStringView piece, QStringView canonical, qsizetype count) {
        repeats = repeats && (piece.isEmpty() || count <= held(canonical));
    });
    return repeats ? Text::Repeats : Text::Joins;
}

// What a later text that joins adds to the field: each of its pieces as
// many times as it holds it beyond what the day holds, in their order,
// joined by "; ". `held` is as for LaterText.
template <typename Held> QString NewPieces(int field, const QString& text, Held&& held) {
    QList<QStringView> added;
    bool whole = true;
    CountPieces(field, text, [&](QStringView piece, QStringView canonical, qsizetype count) {
        if (!piece.isEmpty() && count > held(canonical))
            added << piece;
        else
            whole = false;
    });
    // A text that is new throughout is kept as it is, shared rather than
    // copied: a day written many times holds each of its texts once.
    if (whole) {
        const QStringView form = PimDateEntry::storedForm(field, text);
        return form.data() == text.constData() ? text : form.toString();
    }
    QString joined;
    for (const QStringView piece : added) {
        if (!joined.isEmpty())
            joined += u"; ";
        joined += piece;
    }
    return joined;
}

// Calls `hold` with each piece of a text the day holds for the field, its
// canonical form and how many times the text holds it up to there, as
// CountPieces does: what LaterText's `held` is to answer is known from them
// (of whole entries' texts, the most times one holds a form).
template <typename Hold> void HoldPieces(int field, QStringView text, Hold&& hold) {
    CountPieces(field, text, hold);
}

// A later entry's attribute the day holds with another value (`name` as
// the later entry writes it, `heldName` as the day does: another prefix may
// name the same namespace), or, with `namespaces`, one whose prefix names a
// namespace (first) the day binds the prefix away from (second) while none
// of the day's prefixes names it.
struct AttributeConflict {
    QString name;
    QString held;
    QString later;
    QString heldName;
    std::optional<std::pair<QString, QString>> namespaces;
};

// Joins the attributes of a later list of the journal's entries into those
// of the one list written (`held`: the first list's, and what later lists
// added), as a day's are joined: each once, two attributes being one when
// their namespace and local name are (their prefixes bound by each list's
// own declarations within `outer`, the journal's, or compared as written
// where the prefix is bound by neither), their values under canonical
// equivalence, the list written keeping its form. A later attribute is written under
// its own prefix where the list written binds it alike, else under another
// that list binds to its namespace. A later declaration joins only where it
// binds a prefix the list written leaves unbound. Answers the first
// attribute held with another value, or the declaration of a prefix an
// attribute needs that the list written binds otherwise, with no other
// prefix for its namespace; and then joins none.
std::optional<AttributeConflict>
JoinAttributes(QList<std::pair<QString, QString>>& held, QList<std::pair<QString, QString>> later,
               const std::optional<XmlNamespaces::Scope>& outer = std::nullopt);

// The prefixes (not the default namespace's) the scope around the entries
// binds to each namespace, in order by name: made when first asked for, and
// again once that scope is another (the reader makes another when it meets
// another list of entries before the lists join, never changing one in
// place but through declare()), so that one table serves every day joined
// within a scope.
class OuterPrefixes {
public:
    // The prefixes `outer` binds to `uri`, in order; good until the next call.
    const QStringList& of(const XmlNamespaces::Scope& outer, const QString& uri);
    // Adds the declarations among `attributes` to `outer`, the table
    // following where it was made of `outer`: a later list's few
    // declarations change a few of its rows, where a table made again would
    // take a time in proportion to all the journal binds, for every list.
    void declare(XmlNamespaces::Scope& outer, const QList<std::pair<QString, QString>>& attributes);
    // How many times the table was made or changed: a count kept against it
    // holds while this stays the same.
    int made() const { return m_made; }

private:
    XmlNamespaces::Scope m_scope;
    QHash<QString, QStringList> m_of;
    int m_made = 0;
};

// Joins later lists of entries into the attributes of the one list written,
// as JoinAttributes does, keeping from list to list what it knows of them
// (the lists' declarations, the attributes by namespace and local name, the
// bindings the list written gives otherwise than `outer`), so that each
// later list takes a time in proportion to its own attributes. `held` is
// the one it was made with, changed since only by join(), which appends what
// a list adds in the order met: the one who keeps it puts it in order by
// name once joining is done, as JoinAttributes does after each list.
class ListsJoiner {
public:
    ListsJoiner(const QList<std::pair<QString, QString>>& held,
                const std::optional<XmlNamespaces::Scope>& outer);

    std::optional<AttributeConflict> join(QList<std::pair<QString, QString>>& held,
                                          QList<std::pair<QString, QString>> later);

    // Whether the entries of the list joined last may mean by a prefix (or
    // by no prefix) another namespace than the list written gives it.
    bool rebindsEntries() const { return m_rebindsEntries; }
    // The namespace the entries of the list joined last mean by the prefix
    // (empty: the default namespace) where the list written gives it
    // another: an entry whose markup uses the prefix is to carry that
    // binding. None where the list written means the same.
    std::optional<QString> entryBinding(const QString& prefix) const {
        return prefix.isEmpty() ? m_entriesDefault : laterBinding(prefix);
    }

    // Whether a list joined, so that held is to be put in order.
    bool joined() const { return m_inOrder; }

    // The declarations of the list written.
    const XmlNamespaces::Scope& declared() const { return m_declared; }

    // Whether the list written holds the attribute with that value.
    bool holds(const QString& name, const QString& value) const {
        return m_held.contains({name, value});
    }

private:
    // Files the attribute or declaration `held[index]`.
    void fileHeld(const QList<std::pair<QString, QString>>& held, qsizetype index);
    // Files the attribute `held[index]` under its key, where it comes after
    // any other of that key in held's order.
    void file(const QList<std::pair<QString, QString>>& held, const QString& key, qsizetype index);
    // Whether held[a] comes after held[b] in held's order: in order by name
    // once a list joined (two of one name as they came), as read before.
    bool after(const QList<std::pair<QString, QString>>& held, qsizetype a, qsizetype b) const {
        if (!m_inOrder || held[a].first == held[b].first)
            return a > b;
        return held[b].first < held[a].first;
    }
    // Notes the binding the list written now gives the prefix.
    void declare(const QString& prefix, const QString& uri);
    // entryBinding() as the list written now binds the prefix.
    std::optional<QString> laterBinding(const QString& prefix) const;
    // The first prefix in order `outer` binds to `uri` that neither the list
    // written nor `bound` binds; empty when there is none. `from` keeps,
    // for one later list, where each namespace's search goes on.
    QString outerPrefixOf(const QString& uri, const XmlNamespaces::Scope& bound,
                          QHash<QString, qsizetype>& from);

    std::optional<XmlNamespaces::Scope> m_outer;
    // The declarations of the list written, and the first prefix in order
    // (not the default namespace's) they bind to each namespace.
    XmlNamespaces::Scope m_declared;
    QHash<QString, QString> m_declaredPrefixOf;
    // The prefixes the list written binds otherwise than `outer`, with what
    // `outer` binds them to: a later list's entries that do not bind them
    // carry those.
    QHash<QString, QString> m_otherThanOuter;
    // The attributes (not the declarations) by key: the last in held's
    // order, and the others of a key that more than one has.
    QHash<QString, qsizetype> m_byKey;
    QHash<QString, QList<qsizetype>> m_shadowed;
    // The attributes whose prefix the list written leaves unbound, compared
    // as written until a later list binds it, by prefix.
    QHash<QString, QList<qsizetype>> m_asWritten;
    QSet<std::pair<QString, QString>> m_held;
    bool m_inOrder = false;
    // The default namespace a declaration named "xmlns:" gives: it follows
    // "xmlns" in order by name, so that it binds once held is in order.
    std::optional<QString> m_laterDefault;
    // The declarations of the list joined last, and the default namespace
    // its entries are to carry.
    XmlNamespaces::Scope m_own;
    std::optional<QString> m_entriesDefault;
    bool m_rebindsEntries = false;
    // The prefixes `outer` binds to each namespace, and how many of the
    // first of each the list written binds (it binds ever more, never fewer).
    OuterPrefixes m_outerPrefixes;
    QHash<QString, qsizetype> m_outerDeclared;
};

// Another program's parts of a day that later entries are joined into, by
// their namespaces. Each entry's names mean what the declarations of its own
// start tag, within the scope around the entries (the journal's and the
// entries' declarations), bind; while that scope is not known (a part of a
// text read alone), a name that needs it is compared as written and
// neededOuter() tells so. Days joined one after another share `outer`'s
// prefixes by namespace (`prefixes`), which a day makes alone without it.
class ForeignDay {
public:
    ForeignDay(const ForeignXml& day, const std::optional<XmlNamespaces::Scope>& outer,
               OuterPrefixes* prefixes = nullptr);

    // The first of a later entry's attributes that cannot join the day
    // (`day`, as for join()); none when each can.
    std::optional<AttributeConflict>
    firstConflict(const ForeignXml& day, const QList<std::pair<QString, QString>>& later) const;

    // Joins a later entry's parts into the day's (`day`, as given when this
    // was made and joined since): its elements after the day's, each with the
    // declarations it needs to mean what it meant; its new attributes after
    // the day's, each told to `added` as it joins (a declaration it brings
    // before it). Answers the attributes not kept (firstConflict's).
    QList<std::pair<QString, QString>> join(
        ForeignXml& day, ForeignXml later,
        const std::function<void(qsizetype)>& added = [](qsizetype) {});

    // An answer needed the scope around the entries, which was not known.
    bool neededOuter() const { return m_neededOuter; }

private:
    // The attribute's name as one attribute of whatever prefix: the
    // namespace and local name, or the name as written when it has no
    // namespace or its prefix cannot be resolved.
    QString key(const XmlNamespaces::Scope& own, QStringView name) const;
    std::optional<QString> resolve(const XmlNamespaces::Scope& own, QStringView prefix) const;
    // The name a later attribute takes on the day, its prefix bound (in
    // `own`) to `uri`: its own when the day binds the prefix alike or not at
    // all, else another prefix the day binds to `uri`; none when there is none.
    std::optional<QString> nameOnDay(QStringView name, const QString& uri) const;
    // The first prefix in order the scope around the entries binds to
    // `uri` that the day's entry does not bind; empty when there is none.
    QString outerPrefixOf(const QString& uri) const;
    // A value as compared with another: in its canonical form, each prefix
    // it may name written as the namespace it names in `in` (the day's
    // declarations or a later entry's, `own`). A prefix neither entry binds
    // names alike in both: it is resolved only where the scope around the
    // entries is known, and compared as written where it is not.
    QString meaning(const XmlNamespaces::Scope& in, const XmlNamespaces::Scope& own,
                    QStringView value) const;
    bool sameValue(QStringView held, const XmlNamespaces::Scope& own, QStringView later) const;
    // The prefixes the parts of the day name (in names, values and texts),
    // with those of the parts it gained since last asked.
    const QSet<QString>& namedOnDay(const ForeignXml& day);
    // A later attribute's value as the day writes it: each prefix it may
    // name that the later entry binds (in `own`) otherwise than the day
    // written as a prefix the day binds to the namespace the entry meant.
    // That is the prefix itself where the day leaves it unbound and names
    // it nowhere, else another the day or the scope around it binds so,
    // else one made for it that nothing in the day or the later entry
    // names (`namedLater`, found when first needed); `declare` declares one
    // on the day's entry.
    QString valueOnDay(const QString& value, const XmlNamespaces::Scope& own,
                       const ForeignXml& day, const ForeignXml& later,
                       std::optional<QSet<QString>>& namedLater,
                       const std::function<void(const QString&, const QString&)>& declare);

    const std::optional<XmlNamespaces::Scope>& m_outer;
    // The declarations on the day's entry, and the first prefix in order
    // (not the default namespace's) they bind to each namespace.
    XmlNamespaces::Scope m_declared;
    QHash<QString, QString> m_declaredPrefixOf;
    // The prefixes the scope around the entries binds to each namespace
    // (shared, or the day's own), and how many of the first of each the
    // day's entry binds (it binds ever more, never fewer), counted against
    // the table made `m_outerBoundFor` times.
    OuterPrefixes* m_sharedPrefixes;
    mutable OuterPrefixes m_ownPrefixes;
    mutable QHash<QString, qsizetype> m_outerBound;
    mutable int m_outerBoundFor = 0;
    // The day's attributes (not its declarations) by key.
    QHash<QString, qsizetype> m_held;
    mutable bool m_neededOuter = false;
    // What namedOnDay() found, and how many of the day's elements and
    // attributes it looked at: the day only gains parts. The number each
    // prefix made for a value takes next: those before it are taken.
    QSet<QString> m_namedOnDay;
    qsizetype m_namedElements = 0;
    qsizetype m_namedAttributes = 0;
    QHash<QString, int> m_madeNext;
};

// What one of another program's elements means, to know an element a day
// holds already. The same element always gives the same print, however its
// markup is written; two that differ give the same one only by chance: two
// hashes of 64 bits each, under seeds of the process that no file can know.
struct Print {
    size_t first = 0;
    size_t second = 0;
    bool operator==(const Print&) const = default;
};
inline size_t qHash(const Print& print, size_t seed = 0) {
    return qHashMulti(seed, print.first, print.second);
}

// Makes an element's print from what it means as XML: names by namespace
// and local name (a prefix resolved by the element's declarations, its
// entry's, then those of the scope around the entries, `outer`: the
// journal's and the list's), attributes as a set, references resolved,
// values and texts in their canonical form with the prefixes they may name
// resolved alike where bound, and white space that only indents between
// elements passed over. While that scope is not known (a part of a text read
// alone), a prefix that needs it is resolved as if it bound nothing, and
// goes into `needed`: the print is the one the scope gives when it binds
// none of those.
class Printer {
public:
    explicit Printer(const std::optional<XmlNamespaces::Scope>& outer,
                     QSet<QString>* needed = nullptr)
        : m_outer(outer), m_needed(needed) {}
    // The print of an element's well-formed markup, in its entry, whose
    // declarations are `entry`.
    Print element(QStringView markup, const XmlNamespaces::Scope& entry) const;
    // The namespace a prefix an element does not bind names: the entry's
    // (`entry`), then the scope's around it; none for a name with a prefix
    // bound nowhere, compared as written.
    std::optional<QString> uri(const XmlNamespaces::Scope& entry, QStringView prefix) const;

private:
    const std::optional<XmlNamespaces::Scope>& m_outer;
    QSet<QString>* m_needed;
};

// How many times a day holds each of another program's elements, by its
// print, for a later entry's to be counted against as a field's pieces are.
// Each element's names are resolved in the scope of its entry's own
// declarations within `outer`, with `needed`, as Printer takes them.
class HeldElements {
public:
    // Holds the elements of the day's parts.
    void hold(const ForeignXml& day, const std::optional<XmlNamespaces::Scope>& outer,
              QSet<QString>* needed = nullptr);
    // Leaves in a later entry's parts only the elements it adds: each as
    // many times as the entry holds it beyond what the day holds, in their
    // order; holds those.
    void leaveNew(ForeignXml& later, const std::optional<XmlNamespaces::Scope>& outer,
                  QSet<QString>* needed = nullptr);

private:
    QHash<Print, qsizetype> m_times;
};

// The element's name as a log names it ("<ledger>"), from its source.
QString ElementName(const QString& source);

} // namespace JoinedDay
