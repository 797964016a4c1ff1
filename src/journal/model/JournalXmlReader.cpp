#include "JournalXmlReading.h"

#include "JoinedDay.h"
#include "JournalFile.h"
#include "LeadingInteger.h"
#include "OtherPictures.h"
#include "PimFields.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace JournalFileInternal {

namespace {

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

QString attributeCause(const std::pair<QString, QString>& attribute, std::string_view tag) {
    return QStringLiteral("the attribute %1=\"%2\" of <%3>, which Duderud does not keep")
        .arg(attribute.first, attribute.second, utf8Text(tag));
}

// Who binds `prefix` where a day's entries stand, for an alert: the day's
// first entry by its declarations (`day`), else the lists of entries by
// theirs (`lists`), else the journal.
QString prefixBinder(const QList<std::pair<QString, QString>>& day,
                     const QList<std::pair<QString, QString>>& lists, QStringView prefix) {
    const auto declares = [prefix](const QList<std::pair<QString, QString>>& attributes) {
        return std::any_of(attributes.begin(), attributes.end(), [prefix](const auto& attribute) {
            return XmlNamespaces::IsDeclaration(attribute.first) &&
                   XmlNamespaces::DeclaredPrefix(attribute.first) == prefix;
        });
    };
    if (declares(day))
        return QStringLiteral("an entry of the same day before it");
    return declares(lists) ? QStringLiteral("a list of entries") : QStringLiteral("the journal");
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
// bits, which would move the entry to another day. Blanks around the digits
// are passed over as in the journal's other numbers (LeadingIntegerValue):
// Unicode's, among them the no-break space a stray byte 0xA0 is read as.
int32_t entryDay(std::string_view date) {
    if (std::any_of(date.begin(), date.end(), [](char c) { return uchar(c) >= 0x80; })) {
        const QString trimmed = utf8Text(date).trimmed();
        if (std::any_of(trimmed.begin(), trimmed.end(),
                        [](QChar c) { return c.unicode() >= 0x80; }))
            return 0;
        const QByteArray digits = trimmed.toLatin1();
        return entryDay(std::string_view(digits.constData(), size_t(digits.size())));
    }
    const auto isSpace = [](char c) { return QChar::isSpace(uchar(c)); };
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

constexpr std::string_view kWrapperStart = "<journal><entries>";
constexpr std::string_view kWrapperEnd = "</entries></journal>";

} // namespace

QString utf8Text(std::string_view text) {
    return Utf8Characters(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString unknownEntityCause(std::string_view name, std::string_view tag) {
    return QStringLiteral("\"&%1;\" in <%2>, an entity Duderud does not know")
        .arg(utf8Text(name), utf8Text(tag));
}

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
    settleDamage(false);
    const bool first = !document.damage;
    if (first) {
        document.damage = Damage{cause, 0, 0};
        damageAt = at;
    }
    m_pending = Stop{cause, at, first};
    stopParser(stopAll);
}

void Reading::settleDamage(bool readOn, const std::string& container) {
    if (!m_pending)
        return;
    if (readOn) {
        if (m_pending->first)
            document.damage->passedOver = QStringLiteral("<%1>").arg(utf8Text(container));
    } else if (!m_stopped) {
        m_stopped = true;
        if (!m_pending->first)
            m_laterStop = {m_pending->cause, m_pending->at};
    }
    m_pending.reset();
}

std::optional<std::pair<QString, int64_t>> Reading::laterStop() {
    settleDamage(false);
    return m_laterStop;
}

void Reading::passOverRest(Place container) {
    m_entriesStopped = m_entriesStopped || container == Place::Entries;
    for (size_t i = m_open.size(); i-- > 0;) {
        if (m_open[i].place == container) {
            m_passingOver = int64_t(i);
            // The rest of a list or a setting is all a damage in it costs:
            // the reading goes on after it.
            settleDamage(container == Place::List || container == Place::Setting,
                         m_open[i].name);
            return;
        }
    }
    settleDamage(false);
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
    static_cast<Reading*>(user)->m_inDoctype = true;
}

void XMLCALL Reading::onDoctypeEnd(void* user) {
    static_cast<Reading*>(user)->m_inDoctype = false;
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
        m_journalScope.emplace();
        XmlNamespaces::Declare(*m_journalScope, document.foreign.attributes);
        m_outer = m_journalScope;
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
        std::optional<uint32_t> record;
        if (m_joinDays)
            record = recordOf(day);
        QList<std::pair<QString, QString>> foreignAttributes = specified(attributes, {"date"});
        if (m_listRebinds) {
            // The bindings of its list that the one list written gives
            // otherwise go onto the entry, but for a prefix it declares
            // itself: the default namespace, which its fields stand in, and
            // the prefixes its markup uses (its own attributes' names and
            // values here, its elements' as they are read, and what their
            // values and text may name once each is read whole), so that an
            // entry of fields alone carries no prefix's.
            m_entryBound.clear();
            m_entryGivenLate = false;
            const qsizetype own = foreignAttributes.size();
            for (qsizetype i = 0; i < own; ++i) {
                if (XmlNamespaces::IsDeclaration(foreignAttributes[i].first))
                    m_entryBound.insert(
                        XmlNamespaces::DeclaredPrefix(foreignAttributes[i].first).toString());
            }
            giveListBinding(QString(), foreignAttributes);
            for (qsizetype i = 0; i < own; ++i) {
                if (XmlNamespaces::IsDeclaration(foreignAttributes[i].first))
                    continue;
                giveListBinding(XmlNamespaces::PrefixOf(foreignAttributes[i].first).toString(),
                                foreignAttributes);
                for (const QString& prefix :
                     XmlNamespaces::NamedPrefixes(foreignAttributes[i].second))
                    giveListBinding(prefix, foreignAttributes);
            }
            std::sort(foreignAttributes.begin(), foreignAttributes.end());
        }
        m_otherDefault.reset();
        if (record) {
            if (document.entries[*record].repeats == 0)
                holdRecord(*record);
            // What another program wrote in the entry is kept with the day,
            // but for an attribute the day holds with another value, or one
            // whose namespace the day has no prefix for.
            const EntryRecord& held = document.entries[*record];
            const auto conflict =
                foreignAttributes.isEmpty() && held.foreign.attributes.isEmpty()
                    ? std::nullopt
                    : foreignDay(*record).firstConflict(held.foreign, foreignAttributes);
            if (const auto joining = m_foreignDays.find(*record);
                joining != m_foreignDays.end() && joining->second.neededOuter())
                irregular = true;
            if (conflict) {
                const QString why =
                    conflict->namespaces
                        ? QStringLiteral(" (its prefix names the namespace \"%1\", and %2 binds "
                                         "that prefix to \"%3\"%4)")
                              .arg(conflict->namespaces->first,
                                   prefixBinder(held.foreign.attributes, document.entriesAttributes,
                                                XmlNamespaces::PrefixOf(conflict->name)),
                                   conflict->namespaces->second,
                                   LooksTheSame(conflict->namespaces->second,
                                                conflict->namespaces->first))
                        : QStringLiteral(" (an entry of the same day before it holds "
                                         "%1=\"%2\"%3)")
                              .arg(conflict->heldName, conflict->held,
                                   conflict->held == conflict->later
                                       ? QStringLiteral(", where a prefix in it names another "
                                                        "namespace")
                                       : LooksTheSame(conflict->held, conflict->later));
                damage(attributeCause({conflict->name, conflict->later}, name) + why, at);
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
            // The fields, weather and picture are written in the default
            // namespace of the day's entry: the later entry's own must have
            // stood in it.
            const auto declaredDefault =
                [](const QList<std::pair<QString, QString>>& own) -> std::optional<QString> {
                for (const auto& [attribute, value] : own) {
                    if (attribute == u"xmlns")
                        return value;
                }
                return std::nullopt;
            };
            const std::optional<QString> later = declaredDefault(foreignAttributes);
            auto found = m_heldDefaults.find(*record);
            if (found == m_heldDefaults.end())
                found = m_heldDefaults
                            .emplace(*record,
                                     declaredDefault(document.entries[*record].foreign.attributes))
                            .first;
            const std::optional<QString>& held = found->second;
            if (later != held) {
                const std::optional<QString> around =
                    m_outer ? std::optional(m_outer->value(QString())) : std::nullopt;
                // A part that did not read the scope around the entries
                // cannot tell what an undeclared default is.
                if (!around && (!later || !held))
                    irregular = true;
                else if (later.value_or(*around) != held.value_or(*around))
                    m_otherDefault.emplace(later.value_or(*around), held.value_or(*around));
            }
        }
        m_keptPictures.clear();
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
        giveListBindings(name, attributes);
        startInEntry(frame, name, attributes);
        break;
    case Place::PictureMark:
        // The Picture field holds more than a mark: another program's.
        parent.place = Place::Foreign;
        giveListBindings(name, attributes);
        notePrefixesFromEntity(name, attributes);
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
        giveListBindings(name, attributes);
        notePrefixesFromEntity(name, attributes);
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
        if (m_entriesStopped) {
            m_passingOver = int64_t(m_open.size());
            return;
        }
        sawEntries = true;
        QList<std::pair<QString, QString>> own = specified(attributes, {});
        listsDeclare = listsDeclare || std::any_of(own.cbegin(), own.cend(), [](const auto& a) {
                           return XmlNamespaces::IsDeclaration(a.first);
                       });
        const bool first = m_fromStart && lists == 0;
        ++lists;
        m_listRebinds = false;
        // The first list's attributes are the one list's written; every
        // later list keeps its attributes, as a day's entries do, and its
        // entries the namespaces they stand in.
        // The scope around the entries is the journal's with the
        // declarations of the one list; a later list that joins after one
        // joined adds those it brings, from `declaredFrom` on.
        qsizetype declaredFrom = 0;
        bool whole = true;
        if (first) {
            document.entriesAttributes = std::move(own);
        } else if (const auto conflict = [&] {
                       if (!m_lists)
                           m_lists.emplace(document.entriesAttributes, m_journalScope);
                       else if (m_lists->joined()) {
                           declaredFrom = document.entriesAttributes.size();
                           whole = false;
                       }
                       return m_lists->join(document.entriesAttributes, std::move(own));
                   }()) {
            const bool listHolds = m_lists->holds(conflict->heldName, conflict->held);
            damage(attributeCause({conflict->name, conflict->later}, name) +
                       (listHolds ? QStringLiteral(" (a list of entries before it holds %1=\"%2\"%3)")
                                  : QStringLiteral(" (the journal holds %1=\"%2\"%3)"))
                           .arg(conflict->heldName, conflict->held,
                                LooksTheSame(conflict->held, conflict->later)),
                   frame.start);
            m_passingOver = int64_t(m_open.size());
            m_entriesStopped = true;
        } else {
            m_listRebinds = m_lists->rebindsEntries();
        }
        if (whole) {
            m_outer = m_journalScope;
            // Once a list joined, the declarations are those of the list
            // in order by name.
            if (m_outer && m_lists && m_lists->joined())
                m_outer->insert(m_lists->declared());
            else if (m_outer)
                XmlNamespaces::Declare(*m_outer, document.entriesAttributes);
        } else if (m_outer && declaredFrom < document.entriesAttributes.size()) {
            m_outerPrefixes.declare(*m_outer, document.entriesAttributes.sliced(declaredFrom));
        }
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
    m_entityPrefixes.clear();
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
    }
    if (m_otherDefault && m_entry == &m_repeat && frame.place != Place::Foreign) {
        const auto where = [](const QString& uri) {
            return uri.isEmpty() ? QStringLiteral("in no namespace")
                                 : QStringLiteral("in the namespace \"%1\"").arg(uri);
        };
        damage(
            QStringLiteral("<%1> %2, which Duderud does not keep there (an entry of the same "
                           "day before it holds its fields %3)")
                .arg(utf8Text(name), where(m_otherDefault->first), where(m_otherDefault->second)),
            frame.start);
        passOverRest(Place::Entries);
        frame.place = Place::Inside;
        return;
    }
    if (frame.place != Place::Foreign && frame.place != Place::PictureMark) {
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
    if (parent.place == Place::Entry && m_entry == &m_repeat && !m_entityPrefixes.isEmpty()) {
        // Joined into the day, the element stands in the day's scope: the
        // prefixes an entity's markup in it uses are declared on it as the
        // later entry bound them, which its source does not show.
        XmlNamespaces::Scope own;
        XmlNamespaces::Declare(own, m_repeat.foreign.attributes);
        QList<std::pair<QString, QString>> declarations;
        for (const QString& prefix : std::as_const(m_entityPrefixes)) {
            const std::optional<QString> uri = XmlNamespaces::Resolve(own, m_outer, prefix);
            if (!uri)
                irregular = true;
            else if (prefix.isEmpty() || !uri->isEmpty())
                declarations.append({prefix, *uri});
        }
        std::sort(declarations.begin(), declarations.end());
        source = XmlNamespaces::WithDeclarations(source, declarations);
        m_entityPrefixes.clear();
    }
    if (parent.place == Place::Entry && m_entry && m_listRebinds) {
        // A prefix its values or text may name is one its markup uses too,
        // which the parser's events do not show.
        for (const QString& prefix : XmlNamespaces::FreePrefixes(source)) {
            if (giveListBinding(prefix, m_entry->foreign.attributes))
                m_entryGivenLate = true;
        }
    }
    if (parent.place == Place::Entry && m_entry)
        m_entry->foreign.elements.append(std::move(source));
    else if (!m_entriesOnly)
        document.foreign.elements.append(std::move(source));
}

void Reading::giveListBindings(const char* name, const char** attributes) {
    if (!m_listRebinds || !m_entry)
        return;
    // A name without a prefix stands in the default namespace, which the
    // entry took at its start tag.
    const auto give = [this](std::string_view qualified) {
        const size_t colon = qualified.find(':');
        if (colon == std::string_view::npos || qualified.substr(0, colon) == "xmlns")
            return;
        if (giveListBinding(utf8Text(qualified.substr(0, colon)), m_entry->foreign.attributes))
            m_entryGivenLate = true;
    };
    give(name);
    for (int i = 0; attributes[i]; i += 2)
        give(attributes[i]);
}

bool Reading::giveListBinding(const QString& prefix, QList<std::pair<QString, QString>>& to) {
    if (prefix == u"xml" || m_entryBound.contains(prefix))
        return false;
    m_entryBound.insert(prefix);
    const std::optional<QString> uri = m_lists->entryBinding(prefix);
    if (uri)
        to.append({XmlNamespaces::DeclarationName(prefix), *uri});
    return uri.has_value();
}

void Reading::notePrefixesFromEntity(const char* name, const char** attributes) {
    // What an entity's markup wrote has no start tag of its own in the text:
    // the parser places it at the reference.
    if (m_entry != &m_repeat)
        return;
    if (const int64_t at = place(); at >= 0 && at < m_text.size() && m_text[at] == '<')
        return;
    const QString element = utf8Text(name);
    if (XmlNamespaces::PrefixOf(element) != u"xml")
        m_entityPrefixes.insert(XmlNamespaces::PrefixOf(element).toString());
    for (int i = 0; attributes[i]; i += 2) {
        const QString attribute = utf8Text(attributes[i]);
        const QStringView prefix = XmlNamespaces::PrefixOf(attribute);
        if (!prefix.isEmpty() && prefix != u"xml" && !XmlNamespaces::IsDeclaration(attribute))
            m_entityPrefixes.insert(prefix.toString());
    }
}

// An entry's first picture is the one its day shows; another it names
// (a save wrote it so, or another program did) is one of its other
// pictures, kept among its parts, once.
void Reading::endImage() {
    QString name = utf8Text(m_leafText);
    std::optional<QString>& shown = m_entry->picture;
    if (!shown || shown->isEmpty())
        shown = std::move(name);
    else if (name != *shown && !name.isEmpty() && !m_keptPictures.keeps(m_entry->foreign, name))
        m_entry->foreign.elements.append(OtherPictures::Element(name));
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

void Reading::holdText(uint32_t record, int slot, QStringView text) {
    JoinedDay::HoldPieces(slot, text, [&](QStringView piece, QStringView form, qsizetype count) {
        HeldText held{record, slot, form};
        if (const auto found = m_heldTexts.constFind(held); found != m_heldTexts.cend())
            held = *found;
        else if (form.data() != piece.data())
            held.text = m_heldForms.emplace_back(form.toString());
        if (count == 1) {
            m_heldTexts.insert(held);
        } else {
            qsizetype& times = m_heldMore[held];
            times = std::max(times, count);
        }
    });
}

qsizetype Reading::heldTimes(uint32_t record, int slot, QStringView piece) const {
    const HeldText held{record, slot, piece};
    if (!m_heldTexts.contains(held))
        return 0;
    return m_heldMore.value(held, 1);
}

void Reading::holdRecord(uint32_t index) {
    EntryRecord& record = document.entries[index];
    for (const auto& [slot, text] : record.fields)
        holdText(index, slot, text);
    if (record.picture)
        m_heldTexts.insert(HeldText{index, kEntryImage, *record.picture});
    if (!record.foreign.elements.isEmpty())
        m_heldElements[index].hold(record.foreign, m_outer, &printsNeeded);
    record.laterElements = uint32_t(record.foreign.elements.size());
    record.laterAttributes = uint32_t(record.foreign.attributes.size());
}

JoinedDay::ForeignDay& Reading::foreignDay(uint32_t record) {
    auto found = m_foreignDays.find(record);
    if (found == m_foreignDays.end())
        found = m_foreignDays
                    .try_emplace(record, document.entries[record].foreign, m_outer, &m_outerPrefixes)
                    .first;
    return found->second;
}

void Reading::joinRepeat() {
    EntryRecord& record = document.entries[m_repeatOf];
    ++record.repeats;
    m_entry = nullptr;
    if (!m_repeat.foreign.elements.isEmpty())
        m_heldElements[m_repeatOf].leaveNew(m_repeat.foreign, m_outer, &printsNeeded);
    if (m_repeat.weather)
        record.weather = record.weather.value_or(0) | *m_repeat.weather;
    const auto start = uint32_t(record.fields.size());
    for (auto& [slot, text] : m_repeat.fields) {
        const auto held = [&, slot = slot](QStringView piece) {
            return heldTimes(m_repeatOf, slot, piece);
        };
        switch (JoinedDay::LaterText(slot, text, held)) {
        case JoinedDay::Text::Repeats:
            continue;
        case JoinedDay::Text::Joins:
            holdText(m_repeatOf, slot, text);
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
    if (m_repeat.foreign.attributes.isEmpty() && record.foreign.attributes.isEmpty()) {
        record.foreign.elements.append(std::move(m_repeat.foreign.elements));
        return;
    }
    JoinedDay::ForeignDay& day = foreignDay(m_repeatOf);
    day.join(record.foreign, std::move(m_repeat.foreign));
    if (day.neededOuter())
        irregular = true;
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
        // Bindings given after the start tag stand in order by name, as
        // those given at it.
        if (m_entryGivenLate) {
            std::sort(m_entry->foreign.attributes.begin(), m_entry->foreign.attributes.end());
            m_entryGivenLate = false;
        }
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
        endImage();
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

void Reading::run(Part part, int64_t from, int64_t to) {
    m_parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onText);
    XML_SetXmlDeclHandler(m_parser, onDeclaration);
    XML_SetDoctypeDeclHandler(m_parser, onDoctype, onDoctypeEnd);
    XML_SetSkippedEntityHandler(m_parser, onSkippedEntity);
    XML_SetExternalEntityRefHandler(m_parser, onExternalEntity);
    XML_SetEntityDeclHandler(m_parser, onEntityDeclaration);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    m_offset = from;
    m_partEnd = to;
    m_fromStart = part == Part::Whole || part == Part::First;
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
    // The later lists' attributes were added in the order met; the one list
    // written holds them in order by name.
    if (m_lists && m_lists->joined())
        std::stable_sort(document.entriesAttributes.begin(), document.entriesAttributes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    XML_ParserFree(m_parser);
    m_parser = nullptr;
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
