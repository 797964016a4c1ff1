// One parse of a journal document's text with expat, and what it keeps as
// it goes. The reader's three files share it: the elements made into days
// (JournalXmlReader.cpp), why the XML stops where it stops
// (JournalXmlCauses.cpp), and a large text read in parts at once
// (JournalXmlParts.cpp). Only they include it.
#pragma once

#include "JoinedDay.h"
#include "JournalXmlReader.h"
#include "MKStringPacker.h"
#include "OtherPictures.h"
#include "XmlNamespaces.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <expat.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace JournalFileInternal {

// What an open element is to the reader.
enum class Place : uint8_t {
    Journal,
    Setting, // date, view, fix
    List,
    ListItem,
    Entries,
    Entry,
    Field,
    PictureMark, // the Picture field, a mark of the entry's picture unless it holds more
    Weather,
    Image,
    Foreign, // another program's element, kept as written
    Inside,  // within another program's element, or passed over
};

enum class Setting : uint8_t { Date, View, Fix };

enum class ListKind : uint8_t { Acronyms, Anniversaries, Configurations, Names };

struct Frame {
    Place place;
    uint8_t kind = 0; // Setting or ListKind
    int slot = -1;
    // Where the element's start tag begins and ends in the text read.
    int64_t start = 0;
    int64_t startEnd = 0;
    std::string name;
};

// The UTF-8 `text` as a string.
QString utf8Text(std::string_view text);

// Why a reference to the entity `name` in the element `tag` is damage.
QString unknownEntityCause(std::string_view name, std::string_view tag);

// Where two values of an attribute that look the same differ: after what
// they share, the characters of each up to what they share at the end,
// with their codes; empty when they look different.
QString UnseenDifference(QStringView held, QStringView later);
// The words an alert quoting the two values adds after the first: where
// they differ, when they look the same (", which looks the same: …");
// empty when they look different.
QString LooksTheSame(QStringView held, QStringView later);

// A text a day's record holds for a slot, when later entries of the day
// are joined into it.
struct HeldText {
    uint32_t record;
    int slot;
    QStringView text;
    bool operator==(const HeldText&) const = default;
};

inline size_t qHash(const HeldText& held, size_t seed) {
    return qHashMulti(seed, held.record, held.slot, held.text);
}

// One parse of the text, or of a part of it between two entries (then with
// the journal's and the entries' start tags before it, which open nothing
// of their own, and their end tags after it).
class Reading {
public:
    Reading(QByteArrayView text, bool entriesOnly, bool joinDays)
        : m_text(text), m_entriesOnly(entriesOnly), m_joinDays(joinDays) {}

    enum class Part { Whole, First, Between, Last };
    // Reads the whole text, or text[from, to) as a part of it: the first
    // part, ending between two entries; a part between entries; or the last
    // part, from between two entries to the end.
    void run(Part part, int64_t from, int64_t to);

    JournalDocument document;
    // The damage's place in the text read, for the line and column.
    int64_t damageAt = -1;
    // Where the reading stopped, when a damage before stopped only the rest
    // of a list or a setting (`Damage::passedOver`): the cause and place of
    // the first damage that stopped the reading after it.
    std::optional<std::pair<QString, int64_t>> laterStop();
    // As a part: it opened or closed something at the journal's level (only
    // the last part may), it began with a DOCTYPE (only the first may), or it
    // joined a day whose parts' namespaces the journal's declarations, which
    // it did not read, decide.
    bool irregular = false;
    // Where the entries' element was open at the end of the first part read
    // alone, with nothing else: the part ends between two entries.
    bool stopped = false;
    // The part opened an "entries" element of its own; how many it opened,
    // and whether one of them declares a namespace.
    bool sawEntries = false;
    int lists = 0;
    bool listsDeclare = false;
    // The part could not be read: the text broke XML's rules in it.
    bool failed = false;
    // The prefixes (the empty one for the default namespace) the prints of
    // the part's entries left to the scope around the entries while it was
    // not known: they are the prints a reading of the whole text takes only
    // where that scope binds none of them.
    QSet<QString> printsNeeded;
    // The namespaces the journal's element declares, when this read it.
    const std::optional<XmlNamespaces::Scope>& journalScope() const { return m_journalScope; }

private:
    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* user, const XML_Char* name);
    static void XMLCALL onText(void* user, const XML_Char* text, int length);
    static void XMLCALL onDeclaration(void* user, const XML_Char* version, const XML_Char*, int);
    static void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int);
    static void XMLCALL onDoctypeEnd(void* user);
    static void XMLCALL onSkippedEntity(void* user, const XML_Char* name, int parameter);
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                        const XML_Char*, const XML_Char*);
    static void XMLCALL onEntityDeclaration(void* user, const XML_Char* name, int parameter,
                                            const XML_Char* value, int length, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*);

    void start(const char* name, const char** attributes);
    void end();
    void startInJournal(Frame& frame, const char* name, const char** attributes);
    void startInEntry(Frame& frame, const char* name, const char** attributes);
    void markupInLeaf(const char* name);
    void endField(const Frame& frame);
    // The index of the day's record in the part; none when it has none yet.
    std::optional<uint32_t> recordOf(int32_t day);
    // Notes what the record holds, as a later entry of its day begins to be
    // joined into it for the first time.
    void holdRecord(uint32_t record);
    // What joins later entries' other program's parts into the record's,
    // made once either holds an attribute.
    JoinedDay::ForeignDay& foreignDay(uint32_t record);
    // Joins the later entry of a day just read into the day's record.
    void joinRepeat();
    // Notes that the record holds a text for the slot.
    void holdText(uint32_t record, int slot, QStringView text);
    // How many times the record holds the canonical form of a piece for the slot.
    qsizetype heldTimes(uint32_t record, int slot, QStringView piece) const;
    // The text of the element that just ended, packed.
    QString leafText();
    void endListItem(const Frame& frame);
    // Why the text breaks XML's rules, in words, and whether the fault is a
    // name only XML's fifth edition allows (which does not break them).
    struct Cause {
        QString words;
        bool fifthEditionName = false;
    };
    void failure();
    // The first damage, told by its cause.
    void damage(const Cause& cause, int64_t at);
    // The cause of a failure at `at` that is a reference to a declared
    // entity whose text breaks XML's rules, or a byte-order mark where none
    // may be; none for any other.
    std::optional<Cause> referenceOrMarkCause(int64_t at) const;
    // The cause and place of a failure at the start tag at `at` that is a
    // reference in one of its attributes' values: to an entity nobody
    // declares, to one declared outside the file, or to one whose text XML
    // does not allow there; none for any other.
    std::optional<std::pair<QString, int64_t>> attributeReferenceCause(int64_t at) const;
    // What is wrong in the text of the declared entity `name`, the entities
    // it refers to looked at first, as an element's content or as an
    // attribute's value; none when nothing is. `through` holds the entities
    // from the one the document refers to down to this one, and `fine` those
    // found well-formed.
    std::optional<Cause> entityFault(const std::string& name, std::vector<std::string>& through,
                                     std::unordered_set<std::string>& fine,
                                     bool inAttribute = false) const;
    void keepForeign(const Frame& frame);
    // Notes the prefixes a start tag inside a later entry's kept element
    // uses, when an entity's markup wrote it.
    void notePrefixesFromEntity(const char* name, const char** attributes);
    // Gives the entry read now its list's bindings of the prefixes that an
    // element within it and its attributes use.
    void giveListBindings(const char* name, const char** attributes);
    // Appends to `to` the binding of the entry's list for the prefix, when
    // the entry has none of it yet and the one list written binds it
    // otherwise; answers whether it did.
    bool giveListBinding(const QString& prefix, QList<std::pair<QString, QString>>& to);
    void endImage();
    // The first damage, at `at` in the text read; `stopAll` ends the reading.
    void damage(const QString& cause, int64_t at, bool stopAll = false);
    // Passes over the rest of the innermost list or the entries.
    void passOverRest(Place container);
    int64_t place() const;
    int64_t eventEnd() const;
    QList<std::pair<QString, QString>>
    specified(const char** attributes, std::initializer_list<std::string_view> known) const;
    std::optional<QString> attribute(const char** attributes, std::string_view name) const;
    // The attribute's value as the parser gives it, in UTF-8; null when it
    // is not there.
    static const char* rawAttribute(const char** attributes, std::string_view name);
    void stopParser(bool all);

    QByteArrayView m_text;
    bool m_entriesOnly;
    bool m_joinDays;
    XML_Parser m_parser = nullptr;
    // Where the part read begins in the text, less what stands before it.
    int64_t m_offset = 0;
    int64_t m_prefix = 0;
    int m_wrappers = 0;
    std::vector<Frame> m_open;
    // The open list or entries whose rest is passed over, by depth; -1 when none.
    int64_t m_passingOver = -1;
    // Damage stopped the reading of the entries: a later list of them is
    // passed over too, as the rest of their list is.
    bool m_entriesStopped = false;
    // A damage stops the reading, unless the rest of a list or a setting is
    // passed over right after it: the latest one waits for that (`m_pending`).
    struct Stop {
        QString cause;
        int64_t at = 0;
        bool first = false;
    };
    std::optional<Stop> m_pending;
    bool m_stopped = false;
    std::optional<std::pair<QString, int64_t>> m_laterStop;
    void settleDamage(bool readOn, const std::string& container = {});
    std::string m_leafText;
    EntryRecord* m_entry = nullptr;
    // The other pictures the entry read now keeps among its parts.
    OtherPictures::KeptNames m_keptPictures;
    // With the days joined: each day's record in the part, by day, once a
    // day came out of order (until then the records are in order); a later
    // entry of a day, read apart and then joined into the record (by index)
    // as it ends; the texts (their pieces) the records that took one hold,
    // their other program's attributes, and how many times they hold each of
    // another program's elements.
    std::unordered_map<int32_t, uint32_t> m_recordOfDay;
    EntryRecord m_repeat;
    uint32_t m_repeatOf = 0;
    // The canonical forms of pieces each holds, and how many times where a
    // text holds one more than once; the forms that are strings of their
    // own, kept here while those view them.
    QSet<HeldText> m_heldTexts;
    QHash<HeldText, qsizetype> m_heldMore;
    std::vector<QString> m_heldForms;
    std::unordered_map<uint32_t, JoinedDay::ForeignDay> m_foreignDays;
    // The prefixes the scope around the entries binds by namespace, which
    // the days joined share.
    JoinedDay::OuterPrefixes m_outerPrefixes;
    std::unordered_map<uint32_t, JoinedDay::HeldElements> m_heldElements;
    // The default namespace each record's first entry declares (none where
    // it declares none), found at its first later entry: joining never
    // changes it, and the record's attributes grow with every later entry.
    std::unordered_map<uint32_t, std::optional<QString>> m_heldDefaults;
    // The namespaces the journal's element declares, and those in scope
    // around the entries read now; none in a part that did not read them.
    std::optional<XmlNamespaces::Scope> m_journalScope;
    std::optional<XmlNamespaces::Scope> m_outer;
    std::optional<QString> m_itemAttribute;
    // The reading begins with the text's beginning, where its first list of
    // entries is.
    bool m_fromStart = false;
    // Whether the list read now binds names otherwise than the one list
    // written, so that its entries carry the bindings their markup uses;
    // the prefixes the entry read now binds or was given so far, and
    // whether it was given one after its start tag, out of order.
    bool m_listRebinds = false;
    QSet<QString> m_entryBound;
    bool m_entryGivenLate = false;
    // The later lists of entries joined into the one list written.
    std::optional<JoinedDay::ListsJoiner> m_lists;
    // Of the later entry of a day read now: the default namespaces its own
    // fields stand in and the day's, when they differ; and the prefixes
    // that markup of its kept element now open uses through an entity.
    std::optional<std::pair<QString, QString>> m_otherDefault;
    QSet<QString> m_entityPrefixes;
    // The texts of the fields share a few blocks rather than taking an
    // allocation each; `m_units` is room to decode one into.
    MKStringPacker m_packer;
    // A U+FEFF that begins a field's text is a character of it, not a mark.
    QStringDecoder m_decoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom};
    QString m_units;
    int64_t m_declarationEnd = -1;
    // The general entities the DOCTYPE declares, by name: their text, none
    // for an external one.
    std::unordered_map<std::string, std::optional<std::string>> m_entities;
    bool m_inDoctype = false;
    bool m_last = false;
    int64_t m_partEnd = 0;
};

} // namespace JournalFileInternal
