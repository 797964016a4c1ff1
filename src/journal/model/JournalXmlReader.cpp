#include "JournalXmlReader.h"

#include "JoinedDay.h"
#include "JournalFile.h"
#include "LeadingInteger.h"
#include "MKStringPacker.h"
#include "PimFields.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace JournalFileInternal {

namespace {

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

// An entry's child by its element name: a field number, the weather or
// image slot; as the element names of the fields say.
const std::unordered_map<std::string_view, int>& entryChildSlots() {
    static const auto* const slots = [] {
        static std::array<std::string, kFieldSlotCount> names;
        auto* made = new std::unordered_map<std::string_view, int>();
        const auto add = [&](int slot) {
            names[size_t(slot)] = g_fieldInfo[size_t(slot)].key.toString().toStdString();
            (*made)[names[size_t(slot)]] = slot;
        };
        // A field's name wins over a slot's of the same name.
        for (const int slot : {kEntryWeather, kEntryImage})
            add(slot);
        for (int field = 0; field < kJournalFieldCount; ++field)
            add(field);
        return made;
    }();
    return *slots;
}

struct Frame {
    Place place;
    uint8_t kind = 0; // Setting or ListKind
    int slot = -1;
    // Where the element's start tag begins and ends in the text read.
    int64_t start = 0;
    int64_t startEnd = 0;
    std::string name;
};

QString utf8Text(std::string_view text) {
    return Utf8Characters(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString attributeCause(const std::pair<QString, QString>& attribute, std::string_view tag) {
    return QStringLiteral("the attribute %1=\"%2\" of <%3>, which Duderud does not keep")
        .arg(attribute.first, attribute.second, utf8Text(tag));
}

QString unknownEntityCause(std::string_view name, std::string_view tag) {
    return QStringLiteral("\"&%1;\" in <%2>, an entity Duderud does not know")
        .arg(utf8Text(name), utf8Text(tag));
}

QString listName(ListKind kind) {
    switch (kind) {
    case ListKind::Acronyms:
        return QStringLiteral("acronyms");
    case ListKind::Anniversaries:
        return QStringLiteral("anniversaries");
    case ListKind::Configurations:
        return QStringLiteral("field configurations");
    case ListKind::Names:
        break;
    }
    return QStringLiteral("field names");
}

// The day an entry's date names, its digits read whole; 0 when it has none,
// when anything but digits stands in it, or when its digits name a number
// no day has: such a date is never cut to its leading digits or its low
// bits, which would move the entry to another day.
int32_t entryDay(std::string_view date) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!date.empty() && isSpace(date.front()))
        date.remove_prefix(1);
    while (!date.empty() && isSpace(date.back()))
        date.remove_suffix(1);
    // Leading zeros add nothing to the number, however many there are.
    while (date.size() > 1 && date.front() == '0')
        date.remove_prefix(1);
    if (date.empty() || date.size() > 10)
        return 0;
    int64_t value = 0;
    for (const char c : date) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value > std::numeric_limits<int32_t>::max() ? 0 : int32_t(value);
}

// An integer attribute kept to its low 32 bits; 0 when absent.
int32_t low32(const std::optional<QString>& text) {
    return text ? int32_t(uint32_t(uint64_t(LeadingIntegerValue(*text)))) : 0;
}

// A text a day's record holds for a slot, when later entries of the day
// are joined into it.
struct HeldText {
    uint32_t record;
    int slot;
    QStringView text;
    bool operator==(const HeldText&) const = default;
};

size_t qHash(const HeldText& held, size_t seed) {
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
    // As a part: it opened or closed something at the journal's level (only
    // the last part may), or it began with a DOCTYPE (only the first may).
    bool irregular = false;
    // Where the entries' element was open at the end of the first part read
    // alone, with nothing else: the part ends between two entries.
    bool stopped = false;
    // The part opened an "entries" element of its own.
    bool sawEntries = false;
    // The part could not be read: the text broke XML's rules in it.
    bool failed = false;

private:
    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* user, const XML_Char* name);
    static void XMLCALL onText(void* user, const XML_Char* text, int length);
    static void XMLCALL onDeclaration(void* user, const XML_Char* version, const XML_Char*, int);
    static void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int);
    static void XMLCALL onSkippedEntity(void* user, const XML_Char* name, int parameter);
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context,
                                        const XML_Char*, const XML_Char*, const XML_Char*);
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
    // The record's value of another program's attribute; none when it has
    // none.
    std::optional<QStringView> heldAttribute(uint32_t record, QStringView name) const;
    // Joins the later entry of a day just read into the day's record.
    void joinRepeat();
    // The text of the element that just ended, packed.
    QString leafText();
    void endListItem(const Frame& frame);
    void failure();
    // The cause of a failure at `at` that is a reference to a declared
    // entity whose text breaks XML's rules, or a byte-order mark where none
    // may be; none for any other.
    std::optional<QString> referenceOrMarkCause(int64_t at) const;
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
    std::optional<QString> entityFault(const std::string& name, std::vector<std::string>& through,
                                       std::unordered_set<std::string>& fine,
                                       bool inAttribute = false) const;
    void keepForeign(const Frame& frame);
    // The first damage, at `at` in the text read; `stopAll` ends the reading.
    void damage(const QString& cause, int64_t at, bool stopAll = false);
    // Passes over the rest of the innermost list or the entries.
    void passOverRest(Place container);
    int64_t place() const;
    int64_t eventEnd() const;
    QList<std::pair<QString, QString>> specified(const char** attributes,
                                                 std::initializer_list<std::string_view> known) const;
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
    std::string m_leafText;
    EntryRecord* m_entry = nullptr;
    // With the days joined: each day's record in the part, by day, once a
    // day came out of order (until then the records are in order); a later
    // entry of a day, read apart and then joined into the record (by index)
    // as it ends; and the texts (their pieces) and other program's
    // attributes (by name, under slot 0, to their value) the records that
    // took one hold.
    std::unordered_map<int32_t, uint32_t> m_recordOfDay;
    EntryRecord m_repeat;
    uint32_t m_repeatOf = 0;
    QSet<HeldText> m_heldTexts;
    QHash<HeldText, QStringView> m_heldAttributes;
    std::optional<QString> m_itemAttribute;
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
    bool m_last = false;
    int64_t m_partEnd = 0;
};

constexpr std::string_view kWrapperStart = "<journal><entries>";
constexpr std::string_view kWrapperEnd = "</entries></journal>";

int64_t Reading::place() const {
    return XML_GetCurrentByteIndex(m_parser) - m_prefix + m_offset;
}

int64_t Reading::eventEnd() const {
    return place() + XML_GetCurrentByteCount(m_parser);
}

void Reading::stopParser(bool all) {
    if (all) {
        stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void Reading::damage(const QString& cause, int64_t at, bool stopAll) {
    if (!document.damage) {
        document.damage = Damage{cause, 0, 0};
        damageAt = at;
    }
    stopParser(stopAll);
}

void Reading::passOverRest(Place container) {
    for (size_t i = m_open.size(); i-- > 0;) {
        if (m_open[i].place == container) {
            m_passingOver = int64_t(i);
            return;
        }
    }
}

QList<std::pair<QString, QString>>
Reading::specified(const char** attributes, std::initializer_list<std::string_view> known) const {
    QList<std::pair<QString, QString>> found;
    const int count = XML_GetSpecifiedAttributeCount(m_parser);
    for (int i = 0; i + 1 < count; i += 2) {
        const std::string_view name(attributes[i]);
        if (std::find(known.begin(), known.end(), name) == known.end())
            found.emplace_back(utf8Text(name), utf8Text(attributes[i + 1]));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<QString> Reading::attribute(const char** attributes, std::string_view name) const {
    if (const char* value = rawAttribute(attributes, name))
        return utf8Text(value);
    return std::nullopt;
}

const char* Reading::rawAttribute(const char** attributes, std::string_view name) {
    for (int i = 0; attributes[i]; i += 2) {
        if (name == attributes[i])
            return attributes[i + 1];
    }
    return nullptr;
}

void XMLCALL Reading::onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reading*>(user)->start(name, attributes);
}

void XMLCALL Reading::onEnd(void* user, const XML_Char*) {
    static_cast<Reading*>(user)->end();
}

void XMLCALL Reading::onText(void* user, const XML_Char* text, int length) {
    auto* reading = static_cast<Reading*>(user);
    if (reading->m_open.empty())
        return;
    switch (reading->m_open.back().place) {
    case Place::Setting:
    case Place::ListItem:
    case Place::Field:
    case Place::PictureMark:
    case Place::Weather:
    case Place::Image:
        reading->m_leafText.append(text, size_t(length));
        break;
    default:
        break;
    }
}

void XMLCALL Reading::onDeclaration(void* user, const XML_Char* version, const XML_Char*, int) {
    auto* reading = static_cast<Reading*>(user);
    reading->m_declarationEnd = reading->eventEnd();
    // XML's versions are "1." and digits; the parser does not check that.
    const std::string_view named(version ? version : "1.0");
    if (named.size() < 3 || named.substr(0, 2) != "1." ||
        named.find_first_not_of("0123456789", 2) != std::string_view::npos) {
        reading->damage(QStringLiteral("the XML is not valid there (the XML declaration names "
                                       "the version \"%1\", which no XML has)")
                            .arg(utf8Text(named)),
                        reading->place(), true);
        return;
    }
    // A later 1.x is read as 1.0, as XML's fifth edition says; 1.1 has rules of its own.
    if (version && std::string_view(version) == "1.1")
        reading->damage(QStringLiteral("the file is XML %1, which Duderud does not read (it "
                                       "reads XML 1.0)")
                            .arg(QString::fromUtf8(version)),
                        reading->place(), true);
}

void XMLCALL Reading::onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    // A DOCTYPE's declarations hold for the whole text: it is read in one part.
    static_cast<Reading*>(user)->irregular = true;
}

void XMLCALL Reading::onSkippedEntity(void* user, const XML_Char* name, int parameter) {
    auto* reading = static_cast<Reading*>(user);
    if (parameter || reading->m_open.empty())
        return;
    const Frame& innermost = reading->m_open.back();
    // Another program's part is kept as written, the reference with it.
    if (innermost.place == Place::Foreign || innermost.place == Place::Inside)
        return;
    reading->damage(unknownEntityCause(name, innermost.name), reading->place(), true);
}

int XMLCALL Reading::onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                      const XML_Char*, const XML_Char*) {
    // Never loaded: what it would add is read as a reference this reader
    // does not know.
    auto* reading = static_cast<Reading*>(XML_GetUserData(parser));
    // The context names every entity open there, each after a form feed:
    // the one referred to is the only external one, as none is ever loaded.
    const std::string_view open(context ? context : "");
    std::string_view name = open.substr(open.rfind('\f') + 1);
    for (size_t from = 0; from <= open.size();) {
        const size_t end = std::min(open.find('\f', from), open.size());
        const std::string part(open.substr(from, end - from));
        if (const auto found = reading->m_entities.find(part);
            found != reading->m_entities.end() && !found->second)
            name = open.substr(from, end - from);
        from = end + 1;
    }
    onSkippedEntity(reading, std::string(name).c_str(), 0);
    return XML_STATUS_OK;
}

void XMLCALL Reading::onEntityDeclaration(void* user, const XML_Char* name, int parameter,
                                          const XML_Char* value, int length, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* reading = static_cast<Reading*>(user);
    // The first declaration of a name is the one that holds.
    if (!parameter && !reading->m_entities.contains(name))
        reading->m_entities.emplace(name, value ? std::optional(std::string(value, size_t(length)))
                                                : std::nullopt);
}

void Reading::start(const char* name, const char** attributes) {
    if (m_wrappers > 0) {
        // The journal's and the entries' start tags put before a part.
        --m_wrappers;
        m_open.push_back(
            Frame{m_wrappers == 1 ? Place::Journal : Place::Entries, 0, -1, -1, -1, name});
        return;
    }
    const int64_t at = place();
    // Elements nested deeper than the limit are damage where the first one
    // begins, and the reading ends there: the parser's stack of open
    // elements, and this reader's, would grow with the file.
    if (m_open.size() >= size_t(kDeepestNesting)) {
        damage(QStringLiteral("the element <%1> at level %2, deeper than the %3 levels of "
                              "elements Duderud reads")
                   .arg(utf8Text(name))
                   .arg(m_open.size() + 1)
                   .arg(kDeepestNesting),
               at, true);
        return;
    }
    Frame frame{Place::Inside, 0, -1, at, eventEnd(), name};
    if (m_passingOver >= 0) {
        m_open.push_back(std::move(frame));
        return;
    }
    if (m_open.empty()) {
        // The journal element.
        document.rootName = utf8Text(name);
        // Without a declaration, what stands before the journal begins after
        // the byte-order mark, which is no part of the text.
        if (m_declarationEnd < 0)
            m_declarationEnd = m_text.startsWith("\xef\xbb\xbf") ? 3 : 0;
        const QByteArrayView prolog = m_text.sliced(m_declarationEnd, at - m_declarationEnd);
        if (!prolog.trimmed().isEmpty())
            document.prolog = Utf8Characters(prolog.trimmed());
        if (document.rootName != u"journal") {
            stopParser(true);
            return;
        }
        document.version = LeadingIntegerValue(attribute(attributes, "version").value_or(QString()));
        if (document.version > kJournalVersion) {
            stopParser(true);
            return;
        }
        document.foreign.attributes = (specified(attributes, {"version", "app"}));
        frame.place = Place::Journal;
        m_open.push_back(std::move(frame));
        return;
    }
    Frame& parent = m_open.back();
    switch (parent.place) {
    case Place::Journal:
        startInJournal(frame, name, attributes);
        break;
    case Place::List: {
        frame.place = Place::ListItem;
        frame.kind = parent.kind;
        m_leafText.clear();
        static constexpr std::array<std::string_view, 4> itemAttributes{"name", "date", "mask",
                                                                         "field"};
        m_itemAttribute = attribute(attributes, itemAttributes[parent.kind]);
        break;
    }
    case Place::Entries: {
        if (std::string_view(name) != "entry") {
            damage(QStringLiteral("<%1> among the entries, where Duderud keeps only entries")
                       .arg(utf8Text(name)),
                   at);
            passOverRest(Place::Entries);
            break;
        }
        // The day from the date's bytes: its text is needed only to quote it.
        const char* const date = rawAttribute(attributes, "date");
        const int32_t day = date ? entryDay(date) : 0;
        if (day == 0) {
            damage(date ? QStringLiteral("an entry whose date \"%1\" is no day").arg(utf8Text(date))
                        : QStringLiteral("an entry without a date"),
                   at);
            passOverRest(Place::Entries);
            break;
        }
        // A later entry of a day whose end the reading passed over is
        // joined as far as it was read, as a first one is kept.
        if (m_entry == &m_repeat)
            joinRepeat();
        const std::optional<uint32_t> record = m_joinDays ? recordOf(day) : std::nullopt;
        QList<std::pair<QString, QString>> foreignAttributes = specified(attributes, {"date"});
        if (record) {
            if (document.entries[*record].repeats == 0)
                holdRecord(*record);
            // What another program wrote in the entry is kept with the day,
            // but for an attribute the day holds with another value.
            if (const auto conflict =
                    JoinedDay::FirstConflict(foreignAttributes, [&](QStringView name) {
                        return heldAttribute(*record, name);
                    })) {
                damage(attributeCause({conflict->name, conflict->later}, name) +
                           QStringLiteral(" (an entry of the same day before it holds "
                                          "%1=\"%2\")")
                               .arg(conflict->name, conflict->held),
                       at);
                passOverRest(Place::Entries);
                break;
            }
        }
        if (!record) {
            if (!m_recordOfDay.empty())
                m_recordOfDay.emplace(day, uint32_t(document.entries.size()));
            document.entries.emplace_back().day = day;
            m_entry = &document.entries.back();
        } else {
            m_repeatOf = *record;
            m_repeat = EntryRecord();
            m_repeat.day = day;
            m_entry = &m_repeat;
        }
        // Entries of one day with nothing but white space between them
        // stand as one place: no byte the alerts name is white space.
        std::vector<EntryPlace>& places = document.entryPlaces;
        if (!places.empty() && places.back().day == day && places.back().end >= 0 &&
            std::all_of(m_text.begin() + places.back().end, m_text.begin() + at,
                        [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
            places.back().end = -1;
        else
            places.push_back(EntryPlace{day, at, -1});
        m_entry->foreign.attributes = std::move(foreignAttributes);
        frame.place = Place::Entry;
        break;
    }
    case Place::Entry:
        startInEntry(frame, name, attributes);
        break;
    case Place::PictureMark:
        // The Picture field holds more than a mark: another program's.
        parent.place = Place::Foreign;
        break;
    case Place::Setting:
    case Place::ListItem:
    case Place::Field:
    case Place::Weather:
    case Place::Image:
        markupInLeaf(name);
        break;
    case Place::Foreign:
    case Place::Inside:
        break;
    }
    m_open.push_back(std::move(frame));
}

void Reading::startInJournal(Frame& frame, const char* name, const char** attributes) {
    const std::string_view tag(name);
    if (m_entriesOnly && tag != "entries")
        return;
    if (tag == "entries") {
        frame.place = Place::Entries;
        document.entriesAttributes = (specified(attributes, {}));
        sawEntries = true;
        return;
    }
    static const std::array<std::pair<std::string_view, Setting>, 3> settings{
        {{"date", Setting::Date}, {"view", Setting::View}, {"fix", Setting::Fix}}};
    for (const auto& [settingName, setting] : settings) {
        if (tag == settingName) {
            frame.place = Place::Setting;
            frame.kind = uint8_t(setting);
            m_leafText.clear();
            return;
        }
    }
    static const std::array<std::pair<std::string_view, ListKind>, 4> lists{
        {{"acronyms", ListKind::Acronyms},
         {"anniversaries", ListKind::Anniversaries},
         {"configurations", ListKind::Configurations},
         {"names", ListKind::Names}}};
    for (const auto& [listTag, kind] : lists) {
        if (tag == listTag) {
            frame.place = Place::List;
            frame.kind = uint8_t(kind);
            return;
        }
    }
    frame.place = Place::Foreign;
}

void Reading::startInEntry(Frame& frame, const char* name, const char** attributes) {
    const auto& slots = entryChildSlots();
    const auto found = slots.find(std::string_view(name));
    const int slot = found == slots.end() ? -1 : found->second;
    frame.slot = slot;
    m_leafText.clear();
    if (slot == kFieldPicture && !attributes[0]) {
        frame.place = Place::PictureMark;
    } else if (slot < 0 || slot == kFieldDate || slot == kFieldPicture) {
        // The Date field is the entry's day: text of its own is another
        // program's, as is any other element.
        frame.place = Place::Foreign;
    } else {
        frame.place = slot < kJournalFieldCount ? Place::Field
                      : slot == kEntryWeather   ? Place::Weather
                                                : Place::Image;
        // A field, the weather and the picture's name are written back as
        // text alone: an attribute of theirs would be lost at the next save.
        if (const auto own = specified(attributes, {}); !own.empty()) {
            damage(attributeCause(own.front(), name), frame.start);
            passOverRest(Place::Entries);
            frame.place = Place::Inside;
        }
    }
}

void Reading::markupInLeaf(const char* name) {
    const Frame& leaf = m_open.back();
    const int64_t at = place();
    if (leaf.place == Place::ListItem) {
        damage(QStringLiteral("a damaged item of the %1").arg(listName(ListKind(leaf.kind))),
               leaf.start);
        passOverRest(Place::List);
        return;
    }
    damage(QStringLiteral("<%1> holds the element <%2>, which Duderud does not keep there")
               .arg(utf8Text(leaf.name), utf8Text(name)),
           at);
    passOverRest(leaf.place == Place::Setting ? Place::Setting : Place::Entries);
}

void Reading::keepForeign(const Frame& frame) {
    if (m_text.size() <= frame.start || m_text[frame.start] != '<') {
        // Written by a reference to an entity: there is no source of its own
        // to write back.
        damage(QStringLiteral("<%1>, written through an entity, which Duderud does not keep "
                              "there")
                   .arg(utf8Text(frame.name)),
               frame.start);
        passOverRest(m_entry ? Place::Entries : Place::Journal);
        return;
    }
    // An element written empty ("<a/>") has no end tag of its own.
    const int64_t end = XML_GetCurrentByteCount(m_parser) == 0 ? frame.startEnd : eventEnd();
    QString source = Utf8Characters(m_text.sliced(frame.start, end - frame.start));
    const Frame& parent = m_open[m_open.size() - 2];
    if (parent.place == Place::Entry && m_entry)
        m_entry->foreign.elements.append(std::move(source));
    else if (!m_entriesOnly)
        document.foreign.elements.append(std::move(source));
}

QString Reading::leafText() {
    if (m_leafText.empty())
        return QString();
    m_units.resize(qsizetype(m_leafText.size()));
    QChar* const start = m_units.data();
    const QChar* const end =
        m_decoder.appendToBuffer(start, QByteArrayView(m_leafText.data(), qsizetype(m_leafText.size())));
    return m_packer.pack(QStringView(start, end - start), std::max<int64_t>(0, m_partEnd - place()));
}

void Reading::endField(const Frame& frame) {
    QString text = leafText();
    auto& fields = m_entry->fields;
    const auto earlier = std::find_if(fields.begin(), fields.end(),
                                      [&](const auto& field) { return field.first == frame.slot; });
    if (earlier == fields.end()) {
        fields.emplace_back(frame.slot, std::move(text));
        return;
    }
    // An empty second copy of a field never empties the first.
    if (text.isEmpty() || text == earlier->second)
        return;
    if (!earlier->second.isEmpty()) {
        damage(QStringLiteral("<%1> a second time in one entry").arg(utf8Text(frame.name)),
               frame.start);
        passOverRest(Place::Entries);
        return;
    }
    earlier->second = std::move(text);
}

std::optional<uint32_t> Reading::recordOf(int32_t day) {
    const std::vector<EntryRecord>& records = document.entries;
    if (m_recordOfDay.empty()) {
        // Days in order, as a journal writes them, are found without a table.
        if (records.empty() || records.back().day < day)
            return std::nullopt;
        const auto found = std::lower_bound(
            records.begin(), records.end(), day,
            [](const EntryRecord& record, int32_t of) { return record.day < of; });
        if (found->day == day)
            return uint32_t(found - records.begin());
        for (size_t i = 0; i < records.size(); ++i)
            m_recordOfDay.emplace(records[i].day, uint32_t(i));
        return std::nullopt;
    }
    const auto found = m_recordOfDay.find(day);
    return found == m_recordOfDay.end() ? std::nullopt : std::optional(found->second);
}

void Reading::holdRecord(uint32_t index) {
    EntryRecord& record = document.entries[index];
    for (const auto& [slot, text] : record.fields) {
        JoinedDay::HoldPieces(slot, text, [&, slot = slot](QStringView piece) {
            m_heldTexts.insert(HeldText{index, slot, piece});
        });
    }
    if (record.picture)
        m_heldTexts.insert(HeldText{index, kEntryImage, *record.picture});
    for (const auto& [name, value] : record.foreign.attributes)
        m_heldAttributes.insert(HeldText{index, 0, name}, value);
    record.laterElements = uint32_t(record.foreign.elements.size());
    record.laterAttributes = uint32_t(record.foreign.attributes.size());
}

std::optional<QStringView> Reading::heldAttribute(uint32_t record, QStringView name) const {
    const auto found = m_heldAttributes.constFind(HeldText{record, 0, name});
    return found == m_heldAttributes.cend() ? std::nullopt : std::optional(*found);
}

void Reading::joinRepeat() {
    EntryRecord& record = document.entries[m_repeatOf];
    ++record.repeats;
    if (m_repeat.weather)
        record.weather = record.weather.value_or(0) | *m_repeat.weather;
    const auto start = uint32_t(record.fields.size());
    for (auto& [slot, text] : m_repeat.fields) {
        const auto holds = [&, slot = slot](QStringView piece) {
            return m_heldTexts.contains(HeldText{m_repeatOf, slot, piece});
        };
        switch (JoinedDay::LaterText(slot, text, holds)) {
        case JoinedDay::Text::Repeats:
            continue;
        case JoinedDay::Text::Joins:
            JoinedDay::HoldPieces(slot, text, [&, slot = slot](QStringView piece) {
                m_heldTexts.insert(HeldText{m_repeatOf, slot, piece});
            });
            break;
        case JoinedDay::Text::Sets:
            break;
        }
        record.fields.emplace_back(slot, std::move(text));
    }
    // The first picture stays; another is passed on, for the log to tell
    // it dropped.
    if (m_repeat.picture &&
        !m_heldTexts.contains(HeldText{m_repeatOf, kEntryImage, *m_repeat.picture})) {
        m_heldTexts.insert(HeldText{m_repeatOf, kEntryImage, *m_repeat.picture});
        record.fields.emplace_back(kEntryImage, std::move(*m_repeat.picture));
    }
    if (record.fields.size() > start)
        record.repeatStarts.push_back(start);
    JoinedDay::JoinForeign(
        record.foreign, std::move(m_repeat.foreign),
        [this](QStringView name) { return heldAttribute(m_repeatOf, name); },
        [&](qsizetype added) {
            const auto& [name, value] = record.foreign.attributes[added];
            m_heldAttributes.insert(HeldText{m_repeatOf, 0, name}, value);
        });
    m_entry = nullptr;
}

void Reading::end() {
    if (m_open.empty())
        return;
    const Frame frame = std::move(m_open.back());
    const bool passedOver = m_passingOver >= 0;
    if (passedOver && int64_t(m_open.size()) - 1 == m_passingOver)
        m_passingOver = -1;
    if (passedOver) {
        m_open.pop_back();
        return;
    }
    switch (frame.place) {
    case Place::Setting: {
        const auto value = int32_t(LeadingIntegerValue(utf8Text(m_leafText)));
        if (Setting(frame.kind) == Setting::Date)
            document.date = value;
        else if (Setting(frame.kind) == Setting::View)
            document.view = value;
        else
            document.fix = value;
        break;
    }
    case Place::ListItem:
        endListItem(frame);
        break;
    case Place::Entry:
        if (m_entry == &m_repeat)
            joinRepeat();
        m_entry = nullptr;
        document.entryPlaces.back().end =
            XML_GetCurrentByteCount(m_parser) == 0 ? frame.startEnd : eventEnd();
        break;
    case Place::Entries:
    case Place::Journal:
        // A part between entries closes nothing it did not open.
        if (frame.start < 0 && !m_last && place() < m_partEnd)
            irregular = true;
        break;
    case Place::Field:
        endField(frame);
        break;
    case Place::PictureMark: {
        const QString text = utf8Text(m_leafText);
        if (!text.isEmpty() && text != g_checkmark)
            keepForeign(frame);
        break;
    }
    case Place::Weather:
        m_entry->weather = uint64_t(LeadingIntegerValue(utf8Text(m_leafText)));
        break;
    case Place::Image:
        m_entry->picture = utf8Text(m_leafText);
        break;
    case Place::Foreign:
        keepForeign(frame);
        break;
    default:
        break;
    }
    m_open.pop_back();
}

void Reading::endListItem(const Frame& frame) {
    const ListKind kind = ListKind(frame.kind);
    QString text = utf8Text(m_leafText);
    bool passed = !text.isEmpty();
    JournalLists& lists = document.lists;
    if (passed) {
        switch (kind) {
        case ListKind::Acronyms:
            passed = m_itemAttribute.has_value();
            if (passed)
                lists.acronyms.emplace_back(*m_itemAttribute, std::move(text));
            break;
        case ListKind::Anniversaries: {
            const int32_t date = low32(m_itemAttribute);
            passed = date != 0;
            if (passed)
                lists.anniversaries.emplace_back(date, std::move(text));
            break;
        }
        case ListKind::Configurations:
            lists.configurations.emplace_back(uint32_t(low32(m_itemAttribute)), std::move(text));
            break;
        case ListKind::Names: {
            int found = -1;
            for (int field = 0; m_itemAttribute && field < kJournalFieldCount; ++field) {
                if (g_fieldInfo[size_t(field)].key == *m_itemAttribute)
                    found = field;
            }
            passed = found >= 0;
            if (passed)
                lists.names.emplace_back(found, std::move(text));
            break;
        }
        }
    }
    if (!passed) {
        damage(QStringLiteral("a damaged item of the %1").arg(listName(kind)), frame.start);
        passOverRest(Place::List);
    }
}

// The character whose UTF-8 begins at `at`, and its length; none when no
// whole character does.
std::optional<std::pair<char32_t, int>> characterAt(QByteArrayView text, int64_t at) {
    const qsizetype length = ValidUtf8Length(text.sliced(at, std::min<int64_t>(4, text.size() - at)));
    if (length == 0)
        return std::nullopt;
    const auto first = static_cast<unsigned char>(text[at]);
    const int size = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
    if (size > length)
        return std::nullopt;
    const QList<uint> code = Utf8Characters(text.sliced(at, size)).toUcs4();
    return code.size() == 1 ? std::optional(std::pair(char32_t(code[0]), size)) : std::nullopt;
}

// The character `c` as text. (QString::fromUcs4 takes a U+FEFF at the start
// for a byte-order mark and gives nothing for it.)
QString characterText(char32_t c) {
    if (!QChar::requiresSurrogates(c))
        return QString(QChar(char16_t(c)));
    const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

// Whether `c` may begin a name, and may stand in one, by XML's fifth edition.
bool isNameStart(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}
bool isNameCharacter(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether the parser, which keeps to the names of XML's fourth edition,
// takes `c` in a name: as its first character, or after another.
bool parserTakesInName(char32_t c, bool first) {
    const QByteArray element =
        (first ? QByteArray("<") : QByteArray("<a")) + characterText(c).toUtf8() + "/>";
    const XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool taken =
        XML_Parse(parser, element.data(), int(element.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return taken;
}

// How far a name or a reference is looked for around a fault: longer than
// any a person writes, so that a text of many names is read once.
constexpr int64_t kLongestName = 256;

// White space as XML has it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether an attribute's value begins at `at` without a quote: after "="
// and blanks, inside a tag (a "<" after the last ">"; a ">" in a quoted
// value before it leaves the fault to the general words).
bool unquotedValueAt(QByteArrayView text, int64_t at) {
    if (at >= text.size() || static_cast<unsigned char>(text[at]) <= ' ' || text[at] == '&' ||
        text[at] == '<')
        return false;
    int64_t equals = at;
    while (equals > 0 && at - equals < kLongestName && isBlank(text[equals - 1]))
        --equals;
    if (equals == 0 || text[equals - 1] != '=')
        return false;
    const QByteArrayView before = text.first(equals);
    return before.lastIndexOf('<') > before.lastIndexOf('>');
}

// The first character of the name or reference around `at` that XML's
// fifth edition allows there and the parser does not; -1 when there is none.
// A name follows "<", "/", "?", "&", "%", a blank, or in a DOCTYPE "(", "|"
// or ","; a word anywhere else (after a quote, or where the text begins, a
// byte-order mark with it) is none, and a word after an "&" that no ";" ends
// is no reference: the "&" is the fault.
int64_t fifthEditionNameCharacterNear(QByteArrayView text, int64_t at) {
    const auto inName = [&](int64_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return c >= 0x80 || std::isalnum(c) || std::strchr("_:.-", c);
    };
    // The parser may stand on the "<", "&" or "/" before the name.
    int64_t start = at < text.size() && !inName(at) ? at + 1 : at;
    while (start > 0 && at - start < kLongestName && inName(start - 1))
        --start;
    if (start == 0 || text[start - 1] == '\0' || !std::strchr("</?&%(|, \t\r\n", text[start - 1]))
        return -1;
    if (text[start - 1] == '&' || text[start - 1] == '%') {
        int64_t end = start;
        while (end < text.size() && end - start < 2 * kLongestName && inName(end))
            ++end;
        if (end >= text.size() || text[end] != ';')
            return -1;
    }
    for (int64_t i = start; i < text.size() && i - start < 2 * kLongestName && inName(i); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0xc0)
            continue;
        const auto found = characterAt(text, i);
        if (!found)
            continue;
        const bool first = i == start;
        const char32_t c = found->first;
        if ((first ? isNameStart(c) : isNameCharacter(c)) && !parserTakesInName(c, first))
            return i;
    }
    return -1;
}

// Where the "&" stands that begins the reference the parser refused at
// `at` (a bare "&" before a word, say); -1 when none does.
int64_t referenceStart(QByteArrayView text, int64_t at) {
    for (int64_t i = at; i >= 0 && at - i < kLongestName; --i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&')
            return i;
        if (i < at && !(std::isalnum(c) || c >= 0x80 || std::strchr("_:.-#", c)))
            return -1;
    }
    return -1;
}

// What XML's rule broken at `at` is, in plain words.
QString brokenRule(XML_Error code) {
    switch (code) {
    case XML_ERROR_SYNTAX:
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("a character or a mark XML does not allow there");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("an attribute written twice in one tag");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("more after the journal's end tag");
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("a reference to a character XML does not allow");
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return QStringLiteral("an entity that refers to itself");
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return QStringLiteral("entities that grow the text far beyond what the file holds");
    case XML_ERROR_MISPLACED_XML_PI:
        return QStringLiteral("an XML declaration that is not at the file's start");
    case XML_ERROR_XML_DECL:
    case XML_ERROR_TEXT_DECL:
        return QStringLiteral("a damaged XML declaration");
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        return QStringLiteral("a reference to an entity that XML does not allow there");
    case XML_ERROR_PARAM_ENTITY_REF:
        return QStringLiteral("a parameter entity XML does not allow there");
    default:
        return QString::fromUtf8(XML_ErrorString(code));
    }
}

// Whether `name` is one of the five entities XML declares itself.
bool isPredefinedEntity(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// The name that stands at `at` in the text, up to a blank, ";" or ">".
QString nameAt(QByteArrayView text, int64_t at) {
    int64_t end = at;
    while (end < text.size() && !std::strchr(" \t\r\n;>/", text[end]))
        ++end;
    return Utf8Characters(text.sliced(at, end - at));
}

std::optional<QString> Reading::entityFault(const std::string& name,
                                            std::vector<std::string>& through,
                                            std::unordered_set<std::string>& fine,
                                            bool inAttribute) const {
    // Entities nested deeper than any a person writes are not followed, so
    // that a hostile chain of them takes no more stack than this.
    constexpr size_t kDeepestEntity = 64;
    const auto found = m_entities.find(name);
    if (found == m_entities.end() || !found->second || fine.contains(name) ||
        through.size() >= kDeepestEntity)
        return std::nullopt;
    const auto said = [&](const QString& fault) {
        QString path;
        for (size_t i = 0; i + 1 < through.size(); ++i)
            path += (i == 0 ? QStringLiteral(" through \"") : QStringLiteral(", \"")) +
                    utf8Text(through[i]) + u'"';
        return QStringLiteral("the entity \"%1\" used there%2 %3")
            .arg(utf8Text(through.back()), path, fault);
    };
    if (std::find(through.begin(), through.end(), name) != through.end())
        return said(
            name == through.back()
                ? QStringLiteral("refers to itself")
                : QStringLiteral("refers to \"%1\", which refers to it").arg(utf8Text(name)));
    through.push_back(name);
    const std::string& text = *found->second;
    // The entities it refers to are looked at first, and read as nothing in
    // its own text, so that each fault is found where it is.
    // A reference's name is looked for within the longest name taken, so
    // that a text of many "&" is read once.
    std::string content;
    for (size_t i = 0; i < text.size();) {
        const size_t semicolon =
            text[i] == '&' ? std::string_view(text).substr(i, size_t(kLongestName) + 2).find(';')
                           : std::string_view::npos;
        const size_t end = semicolon == std::string_view::npos ? semicolon : i + semicolon;
        const std::string referred =
            end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
        const bool isName = !referred.empty() && referred[0] != '#' &&
                            referred.find_first_of(" \t\r\n&<") == std::string::npos;
        if (!isName || isPredefinedEntity(referred)) {
            content += text[i++];
            continue;
        }
        if (!m_entities.contains(referred))
            return said(QStringLiteral("holds \"&%1;\", an entity Duderud does not know")
                            .arg(utf8Text(referred)));
        if (inAttribute && !m_entities.at(referred))
            return said(QStringLiteral("holds \"&%1;\", an entity declared outside the file, "
                                       "which XML does not allow in an attribute's value")
                            .arg(utf8Text(referred)));
        if (std::optional<QString> fault = entityFault(referred, through, fine, inAttribute))
            return fault;
        i = end + 1;
    }
    std::string document;
    if (inAttribute) {
        if (content.find('<') != std::string::npos)
            return said(
                QStringLiteral("holds \"<\", which XML does not allow in an attribute's value"));
        // A quote it holds is a character of the value.
        document = "<x a=\"";
        for (const char c : content)
            document += c == '"' ? std::string_view("&quot;") : std::string_view(&c, 1);
        document += "\"/>";
    } else {
        document = "<x>" + content + "</x>";
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    const bool wellFormed =
        XML_Parse(parser, document.data(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    const XML_Error code = XML_GetErrorCode(parser);
    const int64_t at = XML_GetCurrentByteIndex(parser);
    XML_ParserFree(parser);
    if (wellFormed) {
        through.pop_back();
        fine.insert(name);
        return std::nullopt;
    }
    if (code == XML_ERROR_INVALID_TOKEN &&
        referenceStart(document, std::clamp<int64_t>(at, 0, int64_t(document.size()) - 1)) >= 0)
        return said(QStringLiteral("holds an \"&\" that begins no reference"));
    if (code == XML_ERROR_TAG_MISMATCH || code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT ||
        code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_NO_ELEMENTS)
        return said(QStringLiteral("holds an element it does not close, or the end tag of one it "
                                   "did not open"));
    if (code == XML_ERROR_UNCLOSED_CDATA_SECTION)
        return said(QStringLiteral("holds a CDATA section it does not close"));
    QString rule = brokenRule(code);
    if (rule.endsWith(QStringLiteral(" there")))
        rule.chop(6);
    return said(QStringLiteral("holds ") + rule);
}

std::optional<QString> Reading::referenceOrMarkCause(int64_t at) const {
    constexpr std::string_view kMark = "\xef\xbb\xbf";
    // Elsewhere U+FEFF is a character, and may stand in a name.
    if (at == int64_t(kMark.size()) && m_text.startsWith(kMark.data()) &&
        m_text.sliced(at).startsWith(kMark.data()))
        return QStringLiteral("the XML is not valid there (a second byte-order mark, U+FEFF: a "
                              "file begins with one at most)");
    if (at >= m_text.size() || m_text[at] != '&')
        return std::nullopt;
    int64_t end = at + 1;
    while (end < m_text.size() && !std::strchr(" \t\r\n;&<>", m_text[end]))
        ++end;
    std::vector<std::string> through;
    std::unordered_set<std::string> fine;
    const std::optional<QString> fault =
        entityFault(std::string(m_text.data() + at + 1, size_t(end - at - 1)), through, fine);
    if (!fault)
        return std::nullopt;
    return QStringLiteral("the XML is not valid there (%1)").arg(*fault);
}

std::optional<std::pair<QString, int64_t>> Reading::attributeReferenceCause(int64_t at) const {
    if (at + 1 >= m_text.size() || m_text[at] != '<' || std::strchr("!?/", m_text[at + 1]))
        return std::nullopt;
    const QByteArrayView text = m_text;
    int64_t i = at + 1;
    while (i < text.size() && !std::strchr(" \t\r\n/>", text[i]))
        ++i;
    const std::string tag(text.data() + at + 1, size_t(i - at - 1));
    // One look at each entity, however often the tag uses it.
    std::vector<std::string> through;
    std::unordered_set<std::string> fine;
    // Where the parser took the tag apart before it read the values, each is
    // quoted and each reference in one ends at a ";". A "<" shows a tag
    // broken before its end: the fault is the tag's, and what follows it
    // belongs to no value of it.
    while (i < text.size() && text[i] != '>') {
        const char quote = text[i++];
        if (quote == '<')
            return std::nullopt;
        if (quote != '"' && quote != '\'')
            continue;
        const int64_t close = text.indexOf(quote, i);
        if (close < 0 || text.sliced(i, close - i).contains('<'))
            return std::nullopt;
        for (; i < close; ++i) {
            if (text[i] != '&' || text[i + 1] == '#')
                continue;
            const int64_t end = text.indexOf(';', i);
            if (end < 0 || end > close)
                return std::nullopt;
            const std::string name(text.data() + i + 1, size_t(end - i - 1));
            if (isPredefinedEntity(name))
                continue;
            const auto found = m_entities.find(name);
            if (found == m_entities.end())
                return std::pair(unknownEntityCause(name, tag), i);
            if (!found->second)
                return std::pair(QStringLiteral("the XML is not valid there (%1)")
                                     .arg(brokenRule(XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF)),
                                 i);
            if (const std::optional<QString> fault = entityFault(name, through, fine, true))
                return std::pair(QStringLiteral("the XML is not valid there (%1)").arg(*fault), i);
        }
        i = close + 1;
    }
    return std::nullopt;
}

void Reading::failure() {
    failed = true;
    const XML_Error code = XML_GetErrorCode(m_parser);
    int64_t at = std::clamp<int64_t>(place(), 0, m_text.size());
    if (const std::optional<QString> cause = referenceOrMarkCause(at)) {
        damage(*cause, at);
        return;
    }
    // A reference in an attribute's value the parser refused where the tag begins.
    static constexpr std::array<XML_Error, 6> inValues{
        XML_ERROR_UNDEFINED_ENTITY,     XML_ERROR_INVALID_TOKEN,
        XML_ERROR_RECURSIVE_ENTITY_REF, XML_ERROR_BAD_CHAR_REF,
        XML_ERROR_BINARY_ENTITY_REF,    XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF};
    if (std::find(inValues.begin(), inValues.end(), code) != inValues.end()) {
        if (const auto reference = attributeReferenceCause(at)) {
            damage(reference->first, reference->second);
            return;
        }
    }
    QString cause;
    // A token or an element still open where the text ends.
    if (at >= m_text.size() || code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
        code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION) {
        cause = QStringLiteral("the file ends there, too early");
        at = m_text.size();
    } else if (code == XML_ERROR_TAG_MISMATCH) {
        // The parser stands on the end tag's name.
        while (at > 0 && m_text[at] != '<')
            --at;
        const QString open =
            m_open.empty() ? QString() : utf8Text(m_open.back().name);
        cause = QStringLiteral("</%1>, which does not close the <%2> open there")
                    .arg(nameAt(m_text, at + 2), open);
    } else if (code == XML_ERROR_UNDEFINED_ENTITY && m_text[at] == '&') {
        cause = QStringLiteral("\"&%1;\" in <%2>, an entity Duderud does not know")
                    .arg(nameAt(m_text, at + 1),
                         m_open.empty() ? QString() : utf8Text(m_open.back().name));
    } else if (code == XML_ERROR_INVALID_TOKEN && unquotedValueAt(m_text, at)) {
        cause = QStringLiteral("the XML is not valid there (an attribute's value without quotes; "
                               "XML writes it in quotes)");
    } else if (const int64_t name =
                   code == XML_ERROR_INVALID_TOKEN ? fifthEditionNameCharacterNear(m_text, at) : -1;
               name >= 0) {
        // XML's fifth edition allows names the fourth did not; the parser
        // keeps to the fourth's, and reading such a name by other rules of
        // this reader's own could change the text around it.
        at = name;
        const char32_t c = characterAt(m_text, name)->first;
        cause = QStringLiteral("a name holding \"%1\" (U+%2), a character that only XML's fifth "
                               "edition allows in names: Duderud's reader takes names by XML's "
                               "fourth edition")
                    .arg(characterText(c),
                         QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        const bool first = !document.damage;
        damage(cause, at);
        if (first)
            document.damage->fifthEditionName = true;
        return;
    } else if (code == XML_ERROR_INVALID_TOKEN && at >= 2 && m_text.sliced(at - 2, 2) == "--") {
        // A "--" inside a comment: most often a later comment's start, in
        // a comment left open before it.
        at -= at >= 4 && m_text.sliced(at - 4, 2) == "<!" ? 4 : 2;
        cause = QStringLiteral("the XML is not valid there (\"--\" inside a comment: a comment "
                               "left open before it)");
    } else if (const int64_t reference = referenceStart(m_text, at);
               reference >= 0 && code == XML_ERROR_INVALID_TOKEN) {
        at = reference;
        cause = QStringLiteral("the XML is not valid there (an \"&\" that begins no reference; "
                               "XML writes it \"&amp;\")");
    } else {
        cause = QStringLiteral("the XML is not valid there (%1)").arg(brokenRule(code));
    }
    damage(cause, at);
}

void Reading::run(Part part, int64_t from, int64_t to) {
    m_parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onText);
    XML_SetXmlDeclHandler(m_parser, onDeclaration);
    XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
    XML_SetSkippedEntityHandler(m_parser, onSkippedEntity);
    XML_SetExternalEntityRefHandler(m_parser, onExternalEntity);
    XML_SetEntityDeclHandler(m_parser, onEntityDeclaration);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    m_offset = from;
    m_partEnd = to;
    // Room for more entries than the part can hold at a hundred bytes each:
    // room never written costs no memory, moving the entries into more does.
    constexpr int64_t kSmallestEntryBytes = 100;
    document.entries.reserve(size_t((to - from) / kSmallestEntryBytes + 1));
    m_last = part == Part::Last;
    // Given a piece at a time, so that the parser's own copy of the text
    // stays small.
    const auto feed = [this](const char* data, int64_t size, bool final) {
        constexpr int64_t kPiece = 256 * 1024;
        for (int64_t at = 0; !stopped && !failed; at += kPiece) {
            const int64_t piece = std::min(kPiece, size - at);
            const bool last = at + piece >= size;
            if (XML_Parse(m_parser, data + at, int(piece), final && last ? XML_TRUE : XML_FALSE) !=
                XML_STATUS_OK)
                return false;
            if (last)
                break;
        }
        return true;
    };
    const bool wrapped = part == Part::Between || part == Part::Last;
    bool read = true;
    if (wrapped) {
        m_prefix = int64_t(kWrapperStart.size());
        m_wrappers = 2;
        read = feed(kWrapperStart.data(), m_prefix, false);
    }
    const bool closedAfter = part == Part::First || part == Part::Between;
    read = read && feed(m_text.data() + from, to - from, !closedAfter);
    if (read && part == Part::First) {
        // The part must end between two entries, as the others begin.
        const bool between = m_open.size() == 2 && m_open[0].place == Place::Journal &&
                             m_open[1].place == Place::Entries && m_passingOver < 0;
        if (!between)
            irregular = true;
    }
    if (read && closedAfter && !irregular)
        read = feed(kWrapperEnd.data(), int64_t(kWrapperEnd.size()), true);
    if (!read && XML_GetErrorCode(m_parser) != XML_ERROR_ABORTED)
        failure();
    // A later entry of a day the reading stopped in, as far as it was read.
    if (m_entry == &m_repeat)
        joinRepeat();
    XML_ParserFree(m_parser);
    m_parser = nullptr;
}

// Where the text is cut into parts read at once, each cut just before an
// entry's start tag; none for a text read in one piece.
std::vector<int64_t> partCuts(QByteArrayView text) {
    constexpr int64_t kSmallestPart = 512 * 1024;
    const int64_t threads = std::clamp<int64_t>(std::thread::hardware_concurrency(), 1, 8);
    const int64_t size = text.size();
    const int64_t parts = std::min(threads, size / kSmallestPart);
    std::vector<int64_t> cuts;
    if (parts < 2)
        return cuts;
    for (int64_t part = 1; part < parts; ++part) {
        int64_t at = std::max(size * part / parts, cuts.empty() ? int64_t(0) : cuts.back() + 1);
        for (;;) {
            at = text.indexOf(QByteArrayView("<entry"), at);
            if (at < 0 || at + 6 >= size)
                return cuts;
            if (std::strchr(" \t\r\n>/", text[at + 6]) && text[at + 6] != '\0')
                break;
            at += 6;
        }
        cuts.push_back(at);
    }
    return cuts;
}

// The line and column (both from 1) of `at` in the text: lines end at a
// line feed, a carriage return, or both; a column counts characters, a
// byte-order mark that begins the text being none.
std::pair<int64_t, int64_t> lineAndColumn(QByteArrayView text, int64_t at) {
    int64_t line = 1;
    const int64_t mark = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int64_t lineStart = std::min(mark, at);
    for (int64_t i = lineStart; i < at; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    int64_t column = 1;
    for (int64_t i = lineStart; i < at; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80)
            ++column;
    }
    return {line, column};
}

JournalDocument finished(QByteArrayView text, Reading& reading) {
    JournalDocument document = std::move(reading.document);
    if (document.damage && reading.damageAt >= 0) {
        const auto [line, column] = lineAndColumn(text, reading.damageAt);
        document.damage->line = line;
        document.damage->column = column;
    }
    return document;
}

// Whether another program's attribute has two values on the entries of a
// day in two parts of the reading: where the later one stands, a reading
// of the whole text tells, as damage there.
bool attributeConflictsAcrossParts(const std::vector<std::unique_ptr<Reading>>& parts) {
    std::unordered_map<int32_t, ForeignXml> days;
    for (const auto& part : parts) {
        for (const EntryRecord& record : part->document.entries) {
            if (record.foreign.attributes.isEmpty())
                continue;
            ForeignXml& day = days[record.day];
            if (JoinedDay::FirstConflict(day.attributes, record.foreign.attributes))
                return true;
            JoinedDay::JoinForeign(day, ForeignXml{record.foreign.attributes, {}});
        }
    }
    return false;
}

// The text read in parts on several threads at once; none when a part
// found what only a reading of the whole text can tell (damage, a DOCTYPE,
// a cut that was not between two entries, an attribute a day's entries in
// two parts give two values), which then reads it whole.
std::optional<JournalDocument> readInParts(QByteArrayView text, const std::vector<int64_t>& cuts,
                                           bool entriesOnly, bool joinDays) {
    std::vector<std::unique_ptr<Reading>> parts;
    for (size_t i = 0; i <= cuts.size(); ++i)
        parts.push_back(std::make_unique<Reading>(text, entriesOnly, joinDays));
    std::vector<std::thread> threads;
    for (size_t i = 1; i <= cuts.size(); ++i) {
        const bool last = i == cuts.size();
        threads.emplace_back([&, i, last] {
            parts[i]->run(last ? Reading::Part::Last : Reading::Part::Between, cuts[i - 1],
                          last ? text.size() : cuts[i]);
        });
    }
    parts[0]->run(Reading::Part::First, 0, cuts.front());
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& part : parts) {
        if (part->failed || part->stopped || part->irregular || part->document.damage)
            return std::nullopt;
    }
    if (joinDays && attributeConflictsAcrossParts(parts))
        return std::nullopt;
    JournalDocument document = finished(text, *parts.front());
    size_t entries = 0;
    for (const auto& part : parts)
        entries += part->document.entries.size();
    document.entries.reserve(entries);
    for (size_t i = 1; i < parts.size(); ++i) {
        JournalDocument& part = parts[i]->document;
        std::move(part.entries.begin(), part.entries.end(), std::back_inserter(document.entries));
        document.entryPlaces.insert(document.entryPlaces.end(), part.entryPlaces.begin(),
                                    part.entryPlaces.end());
    }
    // What follows the entries, in the last part.
    JournalDocument& last = parts.back()->document;
    if (last.date)
        document.date = last.date;
    if (last.view)
        document.view = last.view;
    if (last.fix)
        document.fix = last.fix;
    const auto append = [](auto& to, auto& from) {
        std::move(from.begin(), from.end(), std::back_inserter(to));
    };
    append(document.lists.acronyms, last.lists.acronyms);
    append(document.lists.anniversaries, last.lists.anniversaries);
    append(document.lists.configurations, last.lists.configurations);
    append(document.lists.names, last.lists.names);
    append(document.foreign.elements, last.foreign.elements);
    if (parts.back()->sawEntries)
        document.entriesAttributes = std::move(last.entriesAttributes);
    return document;
}

} // namespace

JournalDocument ReadJournalDocument(QByteArrayView utf8, bool entriesOnly, bool joinDays) {
    if (const std::vector<int64_t> cuts = partCuts(utf8); !cuts.empty()) {
        if (std::optional<JournalDocument> read = readInParts(utf8, cuts, entriesOnly, joinDays))
            return std::move(*read);
    }
    Reading whole(utf8, entriesOnly, joinDays);
    whole.run(Reading::Part::Whole, 0, utf8.size());
    return finished(utf8, whole);
}

std::optional<QByteArray> JournalTextAsUtf8(const QByteArray& bytes, std::optional<XmlFileText>& decoded,
                                      QString* cause) {
    const XmlEncoding encoding = XmlFileEncoding(bytes);
    if (!encoding.encoding) {
        if (cause)
            *cause = encoding.conflict.value_or(UnreadEncodingCause(encoding.name));
        return std::nullopt;
    }
    if (IsWholeUtf8Xml(bytes, encoding))
        return bytes;
    decoded = DecodeXmlFile(bytes, encoding);
    // The file's own byte-order mark is gone from the text; a U+FEFF that
    // begins it is a character before the document. Marked as UTF-8, the
    // text keeps the parser from taking that character for a mark.
    return "\xef\xbb\xbf" + decoded->text.toUtf8();
}

QString UnreadEncodingCause(const QString& name) {
    if (name == u"EBCDIC")
        return QStringLiteral("the file is written in EBCDIC, which Duderud does not read");
    return QStringLiteral("the file declares the encoding \"%1\", which Duderud does not read")
        .arg(name);
}

} // namespace JournalFileInternal

bool IsJournalText(const QByteArray& text) {
    std::optional<XmlFileText> decoded;
    const std::optional<QByteArray> utf8 = JournalFileInternal::JournalTextAsUtf8(text, decoded);
    if (!utf8)
        return false;
    struct First {
        XML_Parser parser;
        bool journal = false;
    };
    First first{XML_ParserCreate("UTF-8")};
    XML_SetUserData(first.parser, &first);
    XML_SetParamEntityParsing(first.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetStartElementHandler(first.parser, [](void* user, const XML_Char* name, const XML_Char**) {
        auto* found = static_cast<First*>(user);
        found->journal = std::string_view(name) == "journal";
        XML_StopParser(found->parser, XML_FALSE);
    });
    XML_Parse(first.parser, utf8->data(), int(utf8->size()), XML_TRUE);
    XML_ParserFree(first.parser);
    return first.journal;
}
