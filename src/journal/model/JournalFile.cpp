// Reading the journal file: which file to read, its encoding, its entries,
// lists and settings, where the reading stopped and why, and going over to
// the backup when the user chooses it. Also the element names and the
// entries of another journal file (a backup's), which the other files share.
#include "JournalFile.h"
#include "JournalFileInternal.h"

#include "DateEntryList.h"
#include "DurableFile.h"
#include "JournalCatalogues.h"
#include "JournalState.h"
#include "LeadingInteger.h"
#include "MKMemory.h"
#include "MKPaths.h"
#include "MKXmlDecoder.h"
#include "MKXmlFileText.h"
#include "PimFields.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <initializer_list>
#include <limits>

using namespace JournalFileInternal;

namespace {

enum JournalKey : int32_t {
    kKeyAcronym = 1,
    kKeyAcronyms = 2,
    kKeyAnniversaries = 3,
    kKeyAnniversary = 4,
    kKeyDate = 5,
    kKeyEntries = 6,
    kKeyEntry = 7,
    kKeyConfiguration = 8,
    kKeyConfigurations = 9,
    kKeyField = 10,
    kKeyMask = 11,
    kKeyNames = 12,
    kKeyVersion = 13,
    kKeyFix = 14,
    kKeyName = 15,
    kKeyView = 16,
    kKeyJournal = 17,
};

std::shared_ptr<const MKXmlKeyTable> journalKeys() {
    static const auto table = std::make_shared<const MKXmlKeyTable>(MKXmlKeyTable{
        {QStringLiteral("acronym"), kKeyAcronym},
        {QStringLiteral("acronyms"), kKeyAcronyms},
        {QStringLiteral("anniversaries"), kKeyAnniversaries},
        {QStringLiteral("anniversary"), kKeyAnniversary},
        {QStringLiteral("date"), kKeyDate},
        {QStringLiteral("entries"), kKeyEntries},
        {QStringLiteral("entry"), kKeyEntry},
        {QStringLiteral("configuration"), kKeyConfiguration},
        {QStringLiteral("configurations"), kKeyConfigurations},
        {QStringLiteral("field"), kKeyField},
        {QStringLiteral("mask"), kKeyMask},
        {QStringLiteral("names"), kKeyNames},
        {QStringLiteral("version"), kKeyVersion},
        {QStringLiteral("fix"), kKeyFix},
        {QStringLiteral("name"), kKeyName},
        {QStringLiteral("view"), kKeyView},
        {QStringLiteral("journal"), kKeyJournal},
    });
    return table;
}

// While the entries are read, the decoder keys an entry's children by their
// slot: 100 + field number, or 100 + the weather or picture slot; any other
// name reads as 0.
constexpr int32_t kSlotKeyBase = 100;

std::shared_ptr<const MKXmlKeyTable> entryChildKeys() {
    static const auto table = [] {
        auto made = std::make_shared<MKXmlKeyTable>();
        for (const int slot : {kEntryWeather, kEntryImage})
            made->insert(slotTag(slot), kSlotKeyBase + slot);
        for (int field = 0; field < kJournalFieldCount; ++field)
            made->insert(slotTag(field), kSlotKeyBase + field);
        return std::shared_ptr<const MKXmlKeyTable>(std::move(made));
    }();
    return table;
}

// Reads the entry elements with the slot keys in force, then puts the
// decoder's own table back.
class EntryChildKeys {
public:
    explicit EntryChildKeys(MKXmlDecoder& decoder)
        : m_decoder(decoder), m_previous(decoder.keyDecoder()) {
        decoder.setKeyDecoder(entryChildKeys());
    }
    ~EntryChildKeys() { m_decoder.setKeyDecoder(m_previous); }
    EntryChildKeys(const EntryChildKeys&) = delete;
    EntryChildKeys& operator=(const EntryChildKeys&) = delete;

private:
    MKXmlDecoder& m_decoder;
    std::shared_ptr<const MKXmlKeyTable> m_previous;
};

// An integer attribute kept to its low 32 bits; 0 when absent.
int32_t low32Attribute(const MKXmlDecoder& decoder, const QString& name) {
    const std::optional<QString> text = decoder.stringAttributeForTag(name);
    return text ? int32_t(uint32_t(uint64_t(LeadingIntegerValue(*text)))) : 0;
}

// The day an entry's date names, its digits read whole; 0 when it has none,
// when anything but digits stands in it (a stray byte read as a letter,
// say), or when its digits name a number no day has (more than the largest
// day index): such a date is never cut to its leading digits or its low
// bits, which would move the entry to another day.
int32_t entryDay(const MKXmlDecoder& decoder) {
    const std::optional<QString> text = decoder.stringAttributeForTag(QStringLiteral("date"));
    if (!text)
        return 0;
    const QString digits = text->trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
        return 0;
    bool fits = false;
    const qint64 value = digits.toLongLong(&fits);
    if (!fits || value > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(value);
}

// What stops the reading at an entry whose tag begins at `start`: its date,
// when it has one, quoted as it reads.
QString entryStopCause(const MKXmlDecoder& decoder, uint64_t start) {
    static const QRegularExpression date(
        QStringLiteral("^<entry\\s[^>]*?date\\s*=\\s*\"([^\"]*)\""));
    constexpr qsizetype kEntryTagRoom = 80;
    // The tag's start is where the decoder stood, white space before it.
    const QStringView text = QStringView(decoder.text()).mid(qsizetype(start));
    const QRegularExpressionMatch match = date.match(text.mid(
        std::find_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); }) - text.begin(),
        kEntryTagRoom));
    if (!match.hasMatch())
        return QStringLiteral("an entry without a date");
    return QStringLiteral("an entry whose date \"%1\" is no day").arg(match.captured(1));
}

// Passes over the rest of the open element whose start tag left `level`.
void skipRest(MKXmlDecoder& decoder, int64_t level) {
    while (decoder.getNextTag() && decoder.level() >= level)
        continue;
}

// One item of a list element; false when it fails its test.
bool readListItem(const MKXmlDecoder& decoder, int32_t listKey) {
    const QString& text = decoder.value();
    if (text.isEmpty())
        return false;
    switch (listKey) {
    case kKeyAcronyms: {
        const std::optional<QString> name = decoder.stringAttributeForTag(QStringLiteral("name"));
        if (!name)
            return false;
        g_acronyms.insert(*name, text);
        return true;
    }
    case kKeyAnniversaries: {
        const int32_t date = low32Attribute(decoder, QStringLiteral("date"));
        if (date == 0)
            return false;
        g_anniversaries.insert(date, text);
        return true;
    }
    case kKeyConfigurations:
        g_configurations.append({uint32_t(low32Attribute(decoder, QStringLiteral("mask"))), text});
        return true;
    case kKeyNames: {
        const std::optional<QString> key = decoder.stringAttributeForTag(QStringLiteral("field"));
        for (int field = 0; key && field < kJournalFieldCount; ++field) {
            if (g_fieldInfo[size_t(field)].key == *key) {
                g_fieldNames[field] = text;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Reads the items of a list element the decoder stands on. False when an item
// failed its test (the rest of the list is passed over; `stop` gets where the
// item begins) or the decoder stopped.
bool readList(MKXmlDecoder& decoder, int32_t listKey, uint64_t& stop) {
    if (decoder.endTag())
        return true;
    const int64_t level = decoder.level();
    while (decoder.getNextTag()) {
        if (decoder.level() < level)
            return true;
        if (!decoder.startTag())
            continue;
        if (!readListItem(decoder, listKey)) {
            stop = decoder.tagStart();
            skipRest(decoder, level);
            return false;
        }
    }
    return false;
}

QString listName(int32_t listKey) {
    switch (listKey) {
    case kKeyAcronyms:
        return QStringLiteral("acronyms");
    case kKeyAnniversaries:
        return QStringLiteral("anniversaries");
    case kKeyConfigurations:
        return QStringLiteral("field configurations");
    default:
        return QStringLiteral("field names");
    }
}

// The element whose start tag the decoder has just read, as the file writes
// it, with the decoder past its end tag; none when the text breaks XML's
// rules in it or ends first. The element is passed over by those rules, so
// that nothing inside CDATA, a comment or an instruction ends it, and an
// end tag that does not close the element it stands in is a failure there.
std::optional<QString> elementSource(MKXmlDecoder& decoder) {
    const QString& text = decoder.text();
    qsizetype start = qsizetype(decoder.tagStart());
    while (start < text.size() && text[start].isSpace())
        ++start;
    if (!decoder.skipElement())
        return std::nullopt;
    const qsizetype end = qsizetype(decoder.position());
    if (end <= start || end > text.size() || text[end - 1] != u'>')
        return std::nullopt;
    return text.mid(start, end - start);
}

// The first reference to a named entity other than XML's own five in the
// source of an element, CDATA, comments and instructions (which hold no
// references) passed over; empty when none. Written back without the
// DOCTYPE that declared it, the part would no longer be XML.
QString unknownReferenceIn(const QString& source) {
    static const QRegularExpression parts(
        QStringLiteral("<!\\[CDATA\\[.*?\\]\\]>|<!--.*?-->|<\\?.*?\\?>|&([A-Za-z_:][\\w.:-]*);"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto match = parts.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch part = match.next();
        const QString name = part.captured(1);
        if (!name.isEmpty() && name != u"amp" && name != u"lt" && name != u"gt" &&
            name != u"quot" && name != u"apos")
            return part.captured(0);
    }
    return QString();
}

// Whether an element of another program's, as the file wrote it, is
// well-formed XML (its namespaces aside) that this program's own reader
// passes over to its end. Only such a part is written back: a part of a
// damaged file's would carry its damage on into every later save.
bool wellFormed(const QString& element) {
    QXmlStreamReader reader(element);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return false;
    // Followed by an element of its own, which the reader must reach without
    // a failure on the way.
    const QString after = QStringLiteral("part-read-whole");
    const std::unique_ptr<MKXmlDecoder> decoder =
        MKXmlDecoder::create(QStringLiteral("<?xml version=\"1.0\"?><parts>") + element + u'<' +
                             after + QStringLiteral("/></parts>"));
    if (!decoder)
        return false;
    decoder->setStrict(true);
    const bool passed = decoder->getNextTag() && decoder->getNextTag() && decoder->skipElement() &&
                        decoder->getNextTag();
    return passed && decoder->startTag() && decoder->xmlTag() == after &&
           decoder->error().isEmpty();
}

// The attributes of the decoder's start tag but the `known` ones, by name.
QList<std::pair<QString, QString>> foreignAttributes(const MKXmlDecoder& decoder,
                                                     std::initializer_list<QStringView> known) {
    QList<std::pair<QString, QString>> found;
    const QHash<QString, QString>& all = decoder.attributes();
    for (auto item = all.cbegin(); item != all.cend(); ++item) {
        if (std::find(known.begin(), known.end(), QStringView(item.key())) == known.end())
            found.append({item.key(), item.value()});
    }
    std::sort(found.begin(), found.end());
    return found;
}

Damage damageAt(const MKXmlDecoder& decoder, uint64_t index, const QString& cause) {
    const auto [line, column] = decoder.lineAndColumn(index);
    return {cause, line, column};
}

// The reading stopped at a failure of the decoder or at the end of the text
// with the journal still open. A strict reader tells a text that merely ends
// too early from one that is not XML where the decoder stopped; an end tag
// that closes another element than the one open there is quoted.
Damage brokenText(const MKXmlDecoder& decoder) {
    if (!decoder.unclosedTag().isEmpty())
        return damageAt(decoder, decoder.tagStart(),
                        QStringLiteral("</%1>, which does not close the <%2> open there")
                            .arg(decoder.xmlTag(), decoder.unclosedTag()));
    QXmlStreamReader strict(decoder.text());
    while (!strict.atEnd())
        strict.readNext();
    if (strict.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return {QStringLiteral("the file ends there, too early"), strict.lineNumber(),
                strict.columnNumber() + 1};
    return damageAt(decoder, decoder.tagStart(), QStringLiteral("the XML is not valid there"));
}

// Where reading on would lose text: why, and where the tag holding it
// begins.
struct Loss {
    QString cause;
    uint64_t at = 0;
};

// How the reading of a part ended: at its end, at text it would lose, or
// where the text broke off.
enum class PartEnd { Read, Lost, BrokenOff };

QString unknownEntityCause(const QString& reference, const QString& tag) {
    return QStringLiteral("\"%1\" in <%2>, an entity Duderud does not know").arg(reference, tag);
}

// Keeps the element of another program's whose start tag the decoder stands
// on in `parts`, as it was, when it is well-formed. An entity this reader
// does not know in it is text that would be lost.
PartEnd keepForeignPart(MKXmlDecoder& decoder, QStringList& parts, std::optional<Loss>& loss) {
    const uint64_t at = decoder.tagStart();
    const QString name = decoder.xmlTag();
    const std::optional<QString> source = elementSource(decoder);
    if (!source)
        return PartEnd::BrokenOff;
    if (const QString reference = unknownReferenceIn(*source); !reference.isEmpty()) {
        loss = Loss{unknownEntityCause(reference, name), at};
        return PartEnd::Lost;
    }
    if (wellFormed(*source))
        parts.append(*source);
    return PartEnd::Read;
}

// Why the field element the decoder stands on would lose text: an attribute
// of its own, an entity this reader does not know, or other text than the
// field's copy read before (`earlier`); none when it loses nothing.
std::optional<QString> fieldLoss(const MKXmlDecoder& decoder, const QString& tag,
                                 const QString& earlier) {
    if (decoder.attributeCount() > 0) {
        const auto attribute = foreignAttributes(decoder, {}).front();
        return QStringLiteral("the attribute %1=\"%2\" of <%3>, which Duderud does not keep")
            .arg(attribute.first, attribute.second, tag);
    }
    if (!decoder.unknownReference().isEmpty())
        return unknownEntityCause(decoder.unknownReference(), tag);
    if (!earlier.isEmpty() && !decoder.value().isEmpty() && earlier != decoder.value())
        return QStringLiteral("<%1> a second time in one entry").arg(tag);
    return std::nullopt;
}

// An entry as its children are read: the fields' texts so far, to tell a
// field written twice, and what another program wrote in it.
struct EntryInProgress {
    PimDateEntry& entry;
    ForeignXml foreign;
    std::array<QString, kJournalFieldCount> texts;
};

// Reads the field `slot` the decoder stands on into the entry.
PartEnd readField(MKXmlDecoder& decoder, EntryInProgress& read, int slot,
                  std::optional<Loss>& loss) {
    QString& earlier = read.texts[size_t(slot)];
    if (std::optional<QString> cause = fieldLoss(decoder, slotTag(slot), earlier)) {
        loss = Loss{std::move(*cause), decoder.tagStart()};
        return PartEnd::Lost;
    }
    // An empty second copy of a field never empties the first.
    if (decoder.value().isEmpty() && !earlier.isEmpty())
        return PartEnd::Read;
    if (!decoder.value().isEmpty())
        earlier = decoder.value();
    read.entry.setValue(decoder.takeValue(), slot);
    return PartEnd::Read;
}

// Reads the picture named by the image element the decoder stands on: a
// file directly inside "Pictures".
void readPictureName(const MKXmlDecoder& decoder, PimDateEntry& entry) {
    if (isPlainFileName(decoder.value()))
        entry.setImagePath(g_picturesPath + u'/' + decoder.value());
    else
        LogString(QStringLiteral("Ignored picture \"%1\" of %2: not a file name")
                      .arg(decoder.value())
                      .arg(entry.dayIndex()));
}

// Reads one child of an entry, whose start tag the decoder stands on.
PartEnd readEntryChild(MKXmlDecoder& decoder, EntryInProgress& read, bool pictures,
                       std::optional<Loss>& loss) {
    const int slot = decoder.key() - kSlotKeyBase;
    // The Date field is the entry's day, and the Picture field a mark of its
    // picture: text of their own is another program's, kept as it was.
    const bool ownMark = slot == kFieldPicture && decoder.endTag() &&
                         decoder.attributeCount() == 0 &&
                         (decoder.value().isEmpty() || decoder.value() == g_checkmark);
    if (ownMark)
        return PartEnd::Read;
    if (slot == kFieldDate || slot == kFieldPicture || decoder.key() == 0)
        return keepForeignPart(decoder, read.foreign.elements, loss);
    if (slot >= 0 && slot < kJournalFieldCount)
        return readField(decoder, read, slot, loss);
    if (slot == kEntryWeather)
        read.entry.setWeatherMask(uint64_t(decoder.longValue()));
    else if (slot == kEntryImage && pictures)
        readPictureName(decoder, read.entry);
    return PartEnd::Read;
}

// Reads the entry whose start tag the decoder stands on, with what another
// program wrote in it, up to its end tag. Text it holds that would be lost
// (an attribute of a field, an entity this reader does not know, a field's
// text written twice) stops the reading there, as damage does.
PartEnd readEntry(MKXmlDecoder& decoder, PimDateEntry& entry, bool pictures,
                  std::optional<Loss>& loss) {
    EntryInProgress read{entry, {}, {}};
    if (decoder.attributeCount() > 1)
        read.foreign.attributes = foreignAttributes(decoder, {u"date"});
    PartEnd end = PartEnd::Read;
    if (decoder.attributeCount() > 1 && !decoder.unknownReference().isEmpty()) {
        loss = Loss{unknownEntityCause(decoder.unknownReference(), QStringLiteral("entry")),
                    decoder.tagStart()};
        end = PartEnd::Lost;
    } else if (!decoder.endTag()) {
        const int64_t inner = decoder.level();
        while (end == PartEnd::Read) {
            if (!decoder.getNextTag())
                end = PartEnd::BrokenOff;
            else if (decoder.level() < inner)
                break;
            else if (decoder.startTag())
                end = readEntryChild(decoder, read, pictures, loss);
        }
    }
    entry.setForeignXml(std::move(read.foreign));
    return end;
}

} // namespace

namespace JournalFileInternal {

const QString& slotTag(int slot) {
    static const std::array<QString, kFieldSlotCount> tags = [] {
        std::array<QString, kFieldSlotCount> made;
        for (int i = 0; i < kFieldSlotCount; ++i)
            made[size_t(i)] = g_fieldInfo[size_t(i)].key.toString();
        return made;
    }();
    return tags[size_t(slot)];
}

std::optional<std::vector<std::unique_ptr<PimDateEntry>>>
entriesOf(const std::unique_ptr<MKXmlDecoder>& decoder, bool pictures) {
    if (!decoder)
        return std::nullopt;
    decoder->setKeyDecoder(journalKeys());
    decoder->setStrict(true);
    if (!decoder->getNextTag() || decoder->key() != kKeyJournal ||
        decoder->integerAttributeForTag(QStringLiteral("version")) > kJournalVersion)
        return std::nullopt;
    std::vector<std::unique_ptr<PimDateEntry>> entries;
    while (decoder->getNextTag()) {
        if (decoder->startTag() && decoder->key() == kKeyEntries) {
            ReadDateEntries(*decoder, entries, pictures);
            break;
        }
    }
    return entries;
}

} // namespace JournalFileInternal

QString JournalFileToRead(const QString& folder) {
    const QString plain = folder + QStringLiteral("/Duderud.xml");
    const QString enciphered = folder + QStringLiteral("/Duderud.xml_pp");
    const std::optional<FileStamp> plainStamp = StampOfFile(plain);
    const std::optional<FileStamp> encipheredStamp = StampOfFile(enciphered);
    if (plainStamp && encipheredStamp)
        return encipheredStamp->modifiedNanoseconds > plainStamp->modifiedNanoseconds ? enciphered
                                                                                      : plain;
    if (plainStamp)
        return plain;
    return encipheredStamp ? enciphered : QString();
}

bool ReadDateEntries(MKXmlDecoder& decoder, std::vector<std::unique_ptr<PimDateEntry>>& entries,
                     bool pictures, uint64_t* stop, QString* cause) {
    if (decoder.endTag())
        return true;
    const int64_t level = decoder.level();
    const EntryChildKeys keys(decoder);
    while (decoder.getNextTag()) {
        if (decoder.level() < level)
            return true;
        if (!decoder.startTag())
            continue;
        const int32_t day = entryDay(decoder);
        if (day == 0) {
            if (stop)
                *stop = decoder.tagStart();
            skipRest(decoder, level);
            return false;
        }
        auto entry = std::make_unique<PimDateEntry>(day);
        std::optional<Loss> loss;
        const PartEnd end = readEntry(decoder, *entry, pictures, loss);
        entries.push_back(std::move(entry));
        if (end == PartEnd::Lost) {
            if (stop)
                *stop = loss->at;
            if (cause)
                *cause = loss->cause;
            skipRest(decoder, level);
            return false;
        }
        if (end == PartEnd::BrokenOff)
            return false;
    }
    return false;
}

namespace {

// Reads one journal document as ReadJournalXml does; damage is reported
// with what `reading` allows, and leaves in `state` what the next save keeps.
bool readJournalXml(MKXmlDecoder& decoder, ReadingState& reading, JournalFileState& state,
                    QString* failure) {
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    decoder.setKeyDecoder(journalKeys());
    decoder.setStrict(true);
    // Read as the journal at the start, a file that holds no journal at all
    // is met as damage: kept aside, with the backup offered.
    const auto noJournal = [&](const QString& cause) {
        if (!reading.offerBackup)
            return fail(cause.left(1).toUpper() + cause.mid(1) + u'.');
        reportDamage(Damage{cause, 0, 0}, reading, state);
        return true;
    };
    if (!decoder.getNextTag())
        return noJournal(
            decoder.error().isEmpty()
                ? QStringLiteral("the file holds no XML element")
                : QStringLiteral("the file is not well-formed XML (%1)").arg(decoder.error()));
    if (decoder.key() != kKeyJournal)
        return noJournal(QStringLiteral("the file is not a Duderud journal (it begins with <%1>)")
                             .arg(decoder.xmlTag()));
    if (const int64_t version = decoder.integerAttributeForTag(QStringLiteral("version"));
        version > kJournalVersion) {
        if (const auto& alert = journalHooks().alert)
            alert(QStringLiteral("Duderud compatibility problem."),
                  QStringLiteral("The journal database is newer than this version of Duderud. You "
                                 "need to upgrade to the latest version."));
        return fail(QStringLiteral("The journal was written by a newer version of Duderud (file "
                                   "version %1; this version reads up to %2).")
                        .arg(version)
                        .arg(kJournalVersion));
    }

    // What another program wrote in the journal is kept for the saves.
    g_foreignJournalXml = ForeignXml{foreignAttributes(decoder, {u"version", u"app"}), {}};
    g_foreignEntriesAttributes.clear();

    // The first damage met is the one reported. Where the text ends inside an
    // element, the cut-off element is no damage of its own.
    std::optional<Damage> damage;
    {
        // The alert below may let the user interface look at the completion
        // lists, so they are put in order before it.
        const CompletionBatch completions;
        bool closed = false;
        int32_t fix = 0;
        while (!closed && decoder.getNextTag()) {
            if (!decoder.startTag()) {
                closed = decoder.key() == kKeyJournal;
                continue;
            }
            switch (decoder.key()) {
            case kKeyDate:
                g_dayIndex = decoder.integerValue();
                break;
            case kKeyView:
                g_viewMode = decoder.integerValue();
                break;
            case kKeyFix:
                fix = decoder.integerValue();
                break;
            case kKeyAcronyms:
            case kKeyAnniversaries:
            case kKeyConfigurations:
            case kKeyNames: {
                const int32_t listKey = decoder.key();
                uint64_t stop = decoder.tagStart();
                if (!readList(decoder, listKey, stop) && !damage && !decoder.isDone())
                    damage =
                        damageAt(decoder, stop,
                                 QStringLiteral("a damaged item of the %1").arg(listName(listKey)));
                break;
            }
            case kKeyEntries: {
                g_foreignEntriesAttributes = foreignAttributes(decoder, {});
                std::vector<std::unique_ptr<PimDateEntry>> entries;
                uint64_t stop = 0;
                QString cause;
                const bool complete = ReadDateEntries(decoder, entries, true, &stop, &cause);
                for (const QString& line : dateEntries().addEntries(std::move(entries)))
                    LogString(line);
                // Text that would be lost is the damage met first, wherever
                // passing over the rest of the entries stopped.
                if (!complete && !damage && (!cause.isEmpty() || !decoder.isDone()))
                    damage = damageAt(decoder, stop,
                                      cause.isEmpty() ? entryStopCause(decoder, stop) : cause);
                break;
            }
            default: {
                std::optional<Loss> loss;
                if (keepForeignPart(decoder, g_foreignJournalXml.elements, loss) != PartEnd::Lost)
                    break;
                // Known text is never dropped: the reading stops there.
                if (!damage)
                    damage = damageAt(decoder, loss->at, loss->cause);
                decoder.forceDone();
                break;
            }
            }
        }
        if (!damage && (!decoder.error().isEmpty() || !closed))
            damage = brokenText(decoder);

        ImportCatalogues(fix);
    }
    if (damage)
        reportDamage(*damage, reading, state);
    return true;
}

} // namespace

bool ReadJournalXml(MKXmlDecoder& decoder, QString* failure) {
    // A document read on its own offers no backup in place of the journal.
    ReadingState reading;
    return readJournalXml(decoder, reading, journalFileState(), failure);
}

namespace JournalFileInternal {

JournalFileState& journalFileState() {
    static JournalFileState state;
    return state;
}

} // namespace JournalFileInternal

void ResetJournalFileState() {
    journalFileState() = JournalFileState{};
}

bool JournalFileChangedOnDisk() {
    return StampOfFile(g_databasePath) != g_databaseStamp;
}

namespace {

// How much of the file's start is looked at for its encoding.
constexpr qint64 kDeclarationPeek = 512;

// Why a journal file gave no document, read again on this path only: it
// cannot be read, which ends the start; none when it can.
std::optional<QString> readFailure(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(1).size() == 1)
        return std::nullopt;
    return QStringLiteral("The file can't be read: %1.").arg(file.errorString());
}

// Why a file that can be read is not read at all: it declares an encoding
// this program does not read (a web page in Windows-1252, say). None when
// it declares none or one this program reads.
std::optional<QString> unknownEncodingCause(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString encoding;
    if (XmlFileEncoding(file.peek(kDeclarationPeek), &encoding))
        return std::nullopt;
    return QStringLiteral("the file declares the encoding \"%1\", which Duderud does not read")
        .arg(encoding);
}

// Whether the file holds nothing but white space: a journal cut off before
// its first element.
bool isEmptyFile(const QString& path) {
    constexpr qint64 kLargestEmpty = 4096;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() <= kLargestEmpty &&
           file.readAll().trimmed().isEmpty() && file.error() == QFileDevice::NoError;
}

// How much of the file's start is looked at for its first element.
constexpr qint64 kFirstElementPeek = 64 * 1024;

// Why a file with an encoding this program reads is no journal at all: its
// start holds no element before the XML rules are broken (or it ends), as
// in a file of random bytes, or of the zero bytes a crash can leave; or its
// first element is another than "journal" (a web page a download left, say).
// None when the file begins as a journal does.
std::optional<QString> notAJournalCause(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.read(kFirstElementPeek);
    const std::optional<XmlFileText> decoded = DecodeXmlFile(start);
    if (!decoded)
        return std::nullopt;
    QXmlStreamReader strict(decoded->text);
    while (!strict.atEnd()) {
        if (strict.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (strict.qualifiedName() == u"journal")
            return std::nullopt;
        return QStringLiteral("the file is not a Duderud journal (it begins with <%1>)")
            .arg(strict.qualifiedName());
    }
    const bool endsEarly = strict.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    if (endsEarly && file.size() > start.size())
        return std::nullopt;
    if (std::all_of(start.begin(), start.end(), [](char byte) { return byte == 0; }))
        return QStringLiteral("the file is not XML (it holds nothing but zero bytes, as a crash "
                              "can leave a file)");
    return endsEarly ? QStringLiteral("the file is not XML (it ends before its first element)")
                     : QStringLiteral("the file is not XML (%1 at line %2, column %3)")
                           .arg(strict.errorString())
                           .arg(strict.lineNumber())
                           .arg(strict.columnNumber() + 1);
}

// Why the file at `path` is not read: it is larger than any journal this
// program writes; none when it is not.
std::optional<QString> tooLargeCause(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= kLargestJournalBytes)
        return std::nullopt;
    return QStringLiteral("the file holds %1, more than any journal Duderud writes (%2 at most)")
        .arg(sizeInMegabytes(file.size()), largestJournalSize());
}

// A reader of the journal file by its encoding. A UTF-8 file is decoded as it
// is read; another, or one with bytes that are not UTF-8, is decoded whole,
// and `decoded` then keeps its text with the places of those bytes.
std::unique_ptr<MKXmlDecoder> journalDecoder(const QString& path,
                                             std::optional<XmlFileText>& decoded) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    if (XmlFileEncoding(file.peek(kDeclarationPeek)) == QStringConverter::Utf8) {
        if (auto decoder = MKXmlDecoder::createWithFile(path))
            return decoder;
    }
    decoded = DecodeXmlFile(file.readAll());
    if (!decoded || file.error() != QFileDevice::NoError)
        return nullptr;
    return MKXmlDecoder::create(decoded->text);
}

} // namespace

namespace {

// Puts the journal back to what the start-up had before the read, for a
// read of another file.
void forgetReadJournal(JournalFileState& state) {
    dateEntries().clear();
    g_anniversaries.clear();
    g_acronyms.clear();
    g_configurations.clear();
    g_fieldNames = QStringList(kJournalFieldCount);
    for (QStringList* list : {&g_foodAutoCompleteStrings, &g_videoAutoCompleteStrings,
                              &g_project1AutoCompleteStrings, &g_project2AutoCompleteStrings})
        list->clear();
    g_pendingMovies.reset();
    g_pendingVideos.reset();
    g_haveMovieDatabase = false;
    g_haveBookDatabase = false;
    g_journalDamaged = false;
    state.keepBackupAside = false;
    state.keepDamagedCopy = false;
}

} // namespace

bool ReadCurrentFile(QString* failure) {
    g_fixedFile = false;
    g_databaseStamp = StampOfFile(g_databasePath);
    JournalFileState& state = journalFileState();
    ReadingState reading;
    reading.offerBackup = true;
    state.keepDamagedCopy = false;
    bool read = true;
    if (const std::optional<QString> tooLarge = tooLargeCause(g_databasePath)) {
        // Not read at all, so that a file of any size that is no journal
        // costs no memory; it is kept as a damaged journal is.
        reportDamage(Damage{*tooLarge, 0, 0, true}, reading, state);
    } else if (isEmptyFile(g_databasePath)) {
        // Nothing at all is the most that can be cut off: met as damage,
        // with the backup offered.
        reportDamage(Damage{QStringLiteral("the file is empty"), 0, 0}, reading, state);
    } else if (const std::optional<QString> encoding = unknownEncodingCause(g_databasePath)) {
        // A file in an encoding this program does not read is read as
        // nothing at all, as one that is no journal.
        reportDamage(Damage{*encoding, 0, 0}, reading, state);
    } else if (const std::optional<QString> notXml = notAJournalCause(g_databasePath)) {
        // Nor can anything be read from a file that is no journal at all.
        reportDamage(Damage{*notXml, 0, 0}, reading, state);
    } else if (std::optional<XmlFileText> decoded; const std::unique_ptr<MKXmlDecoder> decoder =
                                                       journalDecoder(g_databasePath, decoded)) {
        read = readJournalXml(*decoder, reading, state, failure);
        // The damage report keeps the file as it was already, and says
        // where the reading stopped.
        if (read && decoded && !decoded->strayBytes.isEmpty() && !g_journalDamaged)
            reportStrayBytes(*decoded, state);
    } else if (const std::optional<QString> reason = readFailure(g_databasePath)) {
        if (failure)
            *failure = *reason;
        return false;
    } else {
        // Read, and still no document this reader takes: one that does not
        // begin with the XML declaration, say.
        reportDamage(Damage{QStringLiteral("the file is not a Duderud journal (it does not begin "
                                           "with <?xml ...?>)"),
                            0, 0},
                     reading, state);
    }
    if (!read)
        return false;
    if (reading.openBackup) {
        // The damaged file is kept beside it; the backup takes its place
        // and is read as the journal, the backup itself staying as it is.
        const QString backup = backupPathOf(g_databasePath);
        const std::optional<QByteArray> bytes = fileBytes(backup);
        if (!bytes) {
            LogString(QStringLiteral("Can't read the backup %1").arg(backup));
            if (failure)
                *failure = QStringLiteral("The backup could not be read (%1).").arg(backup);
            return false;
        }
        if (const auto replaced = ReplaceFile(g_databasePath, g_databasePath, QString(), *bytes)) {
            LogString(QStringLiteral("Can't put the backup %1 in place of %2: %3")
                          .arg(backup, g_databasePath, replaced->reason));
            if (failure)
                *failure = QStringLiteral("The backup could not take the damaged journal's "
                                          "place: %1.")
                               .arg(replaced->reason);
            return false;
        }
        LogString(QStringLiteral("Opened the backup %1 in place of the damaged journal %2")
                      .arg(backup, g_databasePath));
        forgetReadJournal(state);
        return ReadCurrentFile(failure);
    }
    if (g_fixedFile)
        g_dirty = true;
    return true;
}
