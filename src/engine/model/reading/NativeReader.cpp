/*
 * Reads a document in the native format into a KorvelDoc, either from a package folder holding
 * structure.xml, format.xml and document.txt, or from a single XML file whose root holds the same
 * parts. Structure gives the lengths, the picture table and the knots. Format gives fonts,
 * property records, styles, character and paragraph runs, document properties and the Normal
 * records. The text fills one block and one piece. ReadState notes which of length, format and
 * text were read; knots, runs and text refuse until the length is known, so structure must come
 * first. finish accepts the document only when all three were read and DocumentIsSound passes.
 */
#include "reading/NativeReader.h"

#include "text/Bookmarks.h"
#include "document/DocumentValidation.h"
#include "document/DocumentVocabulary.h"
#include "properties/FontNames.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "LeadingInteger.h"
#include "MKEncryption.h"
#include "MKMemory.h"
#include "MKPaths.h"
#include "MKXmlDecoder.h"
#include "properties/Properties.h"
#include "reading/PropertiesXml.h"
#include "SkipXmlElement.h"
#include "properties/Styles.h"
#include "text/TextStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QUuid>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The folder of resource pictures, set by SetEngineResourceFolder; while it is empty, no resource
// picture file is tried.
QString s_resourceFolder;

// Compared with decoder.key() after openXml installs the document key decoder.
enum Key : int32_t {
    kBaseKey = 1001,
    kBinKey = 1002,
    kCharKey = 1003,
    kClassKey = 1004,
    kDivKey = 1007,
    kDocpropKey = 1008,
    kFontsKey = 1015,
    kFormatKey = 1017,
    kK0Key = 1023,
    kK1Key = 1024,
    kKnotsKey = 1025,
    kLengthKey = 1027,
    kLevKey = 1028,
    kMagicKey = 1031,
    kNextKey = 1035,
    kNormalChapterKey = 1036,
    kNormalListKey = 1038,
    kNormalTableKey = 1039,
    kParaKey = 1044,
    kImagesKey = 1048,
    kPropertiesKey = 1053,
    kPropKey = 1054,
    kRunKey = 1056,
    kShowPageKey = 1065,
    kStructureKey = 1069,
    kStylesKey = 1070,
    kTextKey = 1073,
    kTypeKey = 1074,
    kKorvelKey = 1075,
    kValueKey = 1076,
    kVerKey = 1077,
    kZoomKey = 1087,
    kAlignKey = 1089,
    kBookmarkKey = 1099,
    kColorKey = 1137,
    kOpacityKey = 1183,
    kImageKey = 1188,
};

// A version above this is refused with the later-version reason.
constexpr int32_t kNewestVersion = 2;
// Table-of-contents level values are mapped onto the built-in ids from this one up, which are toc
// 1 to toc 4 in kBuiltinStyleNames.
constexpr int32_t kFirstTocStyle = 17;

// Turns a table of Latin-1 tags into the word list that decodeAttribute and decodeValueFromValues
// match against.
QStringList wordList(const char* const* words, size_t count) {
    QStringList list;
    for (size_t i = 0; i < count; ++i)
        list << QString::fromLatin1(words[i]);
    return list;
}

const QStringList kKnotTypeWords = wordList(kKnotTypeTags, kKnotTypeCount);
const QStringList kKinkWords = wordList(kKinkTypeTags, 4);
const QStringList kGroupWords = wordList(kPropertyTypeTags, kGroupCount);
// The order matches PictureSource: embed 0, resource 1, path 2.
const QStringList kSourceWords = {"embed", "resource", "path"};
const QStringList kDividerWords = {"asterisk", "2diamond",   "diamond", "diamondLine",
                                   "square",   "squareLine", "circle",  "circleLine",
                                   "pyramid",  "plainLine",  "theEnd"};
const QStringList kVariableWords = {
    "bookref",   "chapname",  "chapno", "chapno1",  "date",  "docname", "endref",      "link",
    "pagecount", "wordcount", "pageno", "bookpage", "picno", "time",    "bookrefpage", "linkpage"};
const QStringList kVerticalAlignWords = {"vatop", "vabottom", "vacenter", "vafull"};

enum PictureSource : uint32_t { kEmbedSource = 0, kResourceSource = 1, kPathSource = 2 };

// What a read has found so far. A part reader that answers false has
// failed; `damaged` says the failure was something the file must not hold.
struct ReadState {
    KorvelDoc* doc;
    QString package; // empty in the one-file form
    bool damaged = false;
    // Knots, run pairs and text refuse until this is set, because each is bounded by totalLength.
    bool lengthRead = false;
    bool formatRead = false;
    bool textStored = false;

    // Lets a reader write return state.refuse() to fail and mark the file damaged in one step.
    bool refuse() {
        damaged = true;
        return false;
    }
};

bool isOpen(const MKXmlDecoder& decoder) {
    // An empty element is both start and end tag, so it has no children to read.
    return decoder.startTag() && !decoder.endTag();
}

enum class Walk { Closed, Failed, InputEnded };

// Calls `element` for each element from the next tag on until the element
// holding them closes (a tag below level `inner`); an element left open is
// stepped past. Failed when `element` fails or an element never closes.
template <typename Element>
Walk walkElements(MKXmlDecoder& decoder, int64_t inner, Element&& element) {
    while (decoder.getNextTag()) {
        // A self-closing element is both start and end tag, so only a pure end tag below inner
        // ends the walk.
        if (decoder.endTag() && !decoder.startTag() && decoder.level() < inner)
            return Walk::Closed;
        if (!element() || !SkipXmlElement(decoder))
            return Walk::Failed;
    }
    return Walk::InputEnded;
}

// A part's elements may run to the end of the input when nothing went wrong.
bool walkedPart(const MKXmlDecoder& decoder, Walk walk) {
    return walk == Walk::Closed || (walk == Walk::InputEnded && decoder.error().isEmpty());
}

// Calls `child` for each child of the element the decoder stands on; a
// child left open is stepped past. False when `child` fails or the input
// ends inside the element.
template <typename Child> bool forEachChild(MKXmlDecoder& decoder, Child&& child) {
    // An empty element has no children, which counts as success.
    if (!isOpen(decoder))
        return true;
    // Here running out of input is a failure, unlike in walkedPart.
    return walkElements(decoder, decoder.level(), child) == Walk::Closed;
}

int32_t integerOf(QStringView text) {
    // Clamped to the 32-bit range, so "99999999999" gives INT32_MAX rather than a wrapped value.
    return static_cast<int32_t>(
        std::clamp<int64_t>(LeadingIntegerValue(text), INT32_MIN, INT32_MAX));
}

// "first,second" as two integers; false unless there are exactly two parts.
bool getNumberPair(const MKXmlDecoder& decoder, int32_t* first, int32_t* second) {
    // For example, "12,3" gives 12 and 3, while "12" or "1,2,3" fail.
    const QStringList parts = decoder.value().split(u',');
    if (parts.size() != 2)
        return false;
    *first = integerOf(parts[0]);
    *second = integerOf(parts[1]);
    return true;
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 is not an extension: ".png" stays ".png", and "a.b.png" becomes "a.b".
    return dot > 0 ? name.left(dot) : name;
}

QString newGuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Decodes a picture with its size capped; null when it cannot be had.
QImage decodePicture(QIODevice* device) {
    QImageReader reader(device);
    // QImageReader takes its limit in megabytes; this is four times kMaxPictureBytes, divided down
    // to whole megabytes.
    reader.setAllocationLimit(int(kMaxPictureBytes * 4 / (1024 * 1024)));
    return reader.read();
}

// A picture file: only a regular file (no link, pipe or device) of bounded size.
QImage loadPictureFile(const QString& path) {
    const QFileInfo info(path);
    // A link, a non-regular file or one over kMaxPictureBytes gives a null image without being
    // opened.
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxPictureBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodePicture(&file);
}

QImage loadPictureData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decodePicture(&buffer);
}

// One image element into a new picture-table entry.
PictureEntry readPicture(const ReadState& state, const MKXmlDecoder& decoder) {
    PictureEntry entry;
    entry.source = uint32_t(
        decoder.decodeAttribute(QStringLiteral("source"), kSourceWords, kSourceWords.size()));
    const QString value = decoder.value();
    QString file; // the file tried last; empty when none may be tried
    switch (entry.source) {
    case kEmbedSource:
        // Any embedded picture marks the document, whether or not its image decodes.
        state.doc->embeddedPictures = 1;
        // In the one-file form the value is the base64 picture itself. It gets a fresh GUID and
        // the path GUID.type, and the entry is kept even when decoding fails.
        if (state.package.isEmpty()) {
            const QString type =
                decoder.stringAttributeForTag(QStringLiteral("type")).value_or(QString());
            entry.guid = newGuid();
            entry.path = entry.guid + u'.' + type;
            const std::optional<QByteArray> data = NewDataFromBase64String(value);
            if (data && data->size() <= kMaxPictureBytes)
                entry.image = loadPictureData(*data);
            if (entry.image.isNull())
                LogString(QStringLiteral("Can't read image %1").arg(entry.path));
            return entry;
        }
        // In a package the value names a file in its Images folder. Only a plain file name is
        // tried, and not when Images is a symbolic link.
        entry.guid = withoutExtension(value);
        if (isPlainFileName(value) &&
            !QFileInfo(state.package + QStringLiteral("/Images")).isSymLink())
            file = state.package + QStringLiteral("/Images/") + value;
        break;
    case kResourceSource:
        entry.guid = withoutExtension(value);
        entry.path = value;
        if (isPlainFileName(value) && !s_resourceFolder.isEmpty())
            file = s_resourceFolder + u'/' + value;
        break;
    // Any other source, including a path, is refused: the entry keeps the value as its path, a
    // fresh GUID and no image.
    default:
        entry.guid = newGuid();
        entry.path = value;
        LogString(QStringLiteral("Refused picture path %1").arg(value));
        return entry;
    }
    if (!file.isEmpty()) {
        entry.image = loadPictureFile(file);
        // A TIFF that cannot be read is retried as a PNG of the same name, so "pic.tiff" becomes
        // "pic.png".
        if (entry.image.isNull() &&
            QFileInfo(file).suffix().compare(u"tiff", Qt::CaseInsensitive) == 0) {
            file = withoutExtension(file) + QStringLiteral(".png");
            entry.image = loadPictureFile(file);
        }
    }
    // The log names the file tried last, or the value itself when no file could be tried.
    const QString tried = file.isEmpty() ? value : file;
    if (entry.image.isNull())
        LogString(QStringLiteral("Can't read image %1").arg(tried));
    // Only the package case reaches here with an empty path; it takes that same file or value.
    if (entry.path.isEmpty())
        entry.path = tried;
    return entry;
}

bool readPictures(ReadState& state, MKXmlDecoder& decoder) {
    // The table is emptied first, so a later images element replaces an earlier one.
    state.doc->pictures.clear();
    return forEachChild(decoder, [&] {
        // Every child must be an image element; anything else fails the whole table.
        if (decoder.key() != kImageKey)
            return false;
        // A failed allocation fails the read instead of escaping from it.
        try {
            state.doc->pictures.push_back(readPicture(state, decoder));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
}

void setKnotValue(const MKXmlDecoder& decoder, KnotEntry* entry) {
    // Each child of a knot sets one field chosen by its key; keys not listed are ignored.
    switch (decoder.key()) {
    case kClassKey:
    case kImageKey:
        entry->a = decoder.integerValue();
        break;
    case kDivKey:
        entry->a = int32_t(decoder.decodeValueFromValues(kDividerWords, kDividerWords.size()));
        break;
    case kLevKey: {
        const int32_t level = decoder.integerValue();
        // The level maps into 17-20: 17 stays 17, 1 gives 17, 2 gives 18, and 4 or more gives 20.
        // A level of 0 or less wraps to a large unsigned value and also gives 20.
        entry->a = level == kFirstTocStyle
                       ? kFirstTocStyle
                       : kFirstTocStyle + int32_t(std::min(uint32_t(level) - 1u, 3u));
        break;
    }
    case kTypeKey:
        entry->a = int32_t(decoder.decodeValueFromValues(kVariableWords, kVariableWords.size()));
        break;
    case kColorKey:
        entry->a = int32_t(KolorFromString(decoder.value()));
        break;
    case kValueKey:
        if (entry->type == kVariableKnot)
            entry->c = int16_t(decoder.integerValue());
        else if (entry->type == kCheckboxKnot)
            entry->a =
                int32_t((uint32_t(entry->a) & ~0xFFu) | (uint32_t(decoder.integerValue()) & 0xFFu));
        break;
    case kMagicKey:
    case kShowPageKey:
        // Likewise only the low byte of b is replaced.
        entry->b =
            int32_t((uint32_t(entry->b) & ~0xFFu) | (uint32_t(decoder.integerValue()) & 0xFFu));
        break;
    case kAlignKey:
        entry->b =
            int32_t(decoder.decodeValueFromValues(kVerticalAlignWords, kVerticalAlignWords.size()));
        break;
    case kBookmarkKey:
        entry->b = decoder.integerValue();
        break;
    case kZoomKey:
        entry->c = int16_t(decoder.integerValue());
        break;
    case kOpacityKey:
        entry->d = int16_t(decoder.integerValue());
        break;
    case kPropKey:
        entry->propIndex = uint32_t(decoder.integerValue());
        break;
    default:
        break;
    }
}

bool readKnots(ReadState& state, MKXmlDecoder& decoder) {
    KorvelDoc* doc = state.doc;
    if (!state.lengthRead)
        return state.refuse();
    // Every cp table is emptied and bounded by the total length before any knot is read.
    for (MKArrayCP* table : {doc->knots.get(), doc->bookmarkStarts.get(), doc->chapterStarts.get(),
                             doc->listStarts.get(), doc->tableStarts.get(), doc->findMarks.get(),
                             doc->markRanges.get(), doc->listNumberCache.get()}) {
        table->deleteAllEntries();
        table->setMaxCp(doc->totalLength);
    }
    // Starts at -1 so that the first knot may sit at cp 0.
    int64_t previousCp = -1;
    return forEachChild(decoder, [&] {
        const int32_t cp = decoder.integerAttributeForTag(QStringLiteral("cp"));
        KnotEntry entry{};
        entry.type = uint32_t(
            decoder.decodeAttribute(QStringLiteral("type"), kKnotTypeWords, kKnotTypeWords.size()));
        entry.kink = uint32_t(
            decoder.decodeAttribute(QStringLiteral("kink"), kKinkWords, kKinkWords.size()));
        entry.propIndex = kNone;
        // These defaults are set before the children are read: a row knot that is not first gets a
        // = -1, and a variable knot gets b = -1. The children may overwrite them.
        if (entry.type == kRowKnot && entry.kink != kFirstKink)
            entry.a = -1;
        if (entry.type == kVariableKnot)
            entry.b = -1;
        if (!forEachChild(decoder, [&] {
                setKnotValue(decoder, &entry);
                return true;
            }))
            return false;
        // Unknown knots are kept for now; finish removes them.
        if (entry.type == kNoKnot)
            doc->unknownKnotRead = 1;
        // A cp of -1 fails the read without marking it damaged.
        if (cp == -1)
            return false;
        // Cps must strictly increase and stay below the total length. With length 100, a second
        // knot at cp 5 after 5, or one at cp 100, marks the file damaged.
        if (cp <= previousCp || cp >= doc->totalLength)
            return state.refuse();
        previousCp = cp;
        // Appended at the end, so the table keeps the file's order.
        if (!doc->knots->insertEntry(&entry, doc->knots->count(), cp))
            return false;
        if (entry.type == kVariableKnot) {
            // The variable type modulo 32 sets one bit, so type 33 sets bit 1.
            doc->usedVariableTypes |= 1u << (uint32_t(entry.a) & 31);
        } else if (entry.kink == kFirstKink) {
            // A knot of the first kink also enters its type's start table when that type has one.
            if (MKArrayCP* starts = KnotStartTable(doc, entry.type)) {
                if (!starts->insertEntry(nullptr, starts->count(), cp))
                    return false;
            }
        }
        return true;
    });
}

bool readStructure(ReadState& state, MKXmlDecoder& decoder, int64_t inner) {
    KorvelDoc* doc = state.doc;
    const Walk walk = walkElements(decoder, inner, [&] {
        switch (decoder.key()) {
        case kLengthKey: {
            int32_t user = 0;
            int32_t total = 0;
            if (!getNumberPair(decoder, &user, &total))
                return false;
            // Needs 0 <= user < total <= kMaxTotalLength: "10,12" is accepted, while "12,12" or
            // "-1,5" mark the file damaged.
            if (user < 0 || user >= total || total > kMaxTotalLength)
                return state.refuse();
            doc->userLength = user;
            doc->totalLength = total;
            state.lengthRead = true;
            return true;
        }
        case kImagesKey:
            return readPictures(state, decoder);
        case kKnotsKey:
            return readKnots(state, decoder);
        // Unknown elements are stepped past.
        default:
            return true;
        }
    });
    return walkedPart(decoder, walk);
}

// Reads "cp,index" pairs into a run table. The first run must start at cp 0, cps never decrease
// and stay within the total length, so "0,3", "5,7", "5,2" is accepted. Indexes are stored as
// read.
bool readRunPairs(ReadState& state, MKArrayCP* runs, MKXmlDecoder& decoder) {
    if (!state.lengthRead)
        return state.refuse();
    runs->deleteAllEntries();
    runs->setMaxCp(state.doc->totalLength);
    int32_t previousCp = 0;
    return forEachChild(decoder, [&] {
        int32_t cp = 0;
        int32_t index = 0;
        if (!getNumberPair(decoder, &cp, &index))
            return false;
        if (cp < previousCp || cp > state.doc->totalLength || (runs->count() == 0 && cp != 0))
            return state.refuse();
        previousCp = cp;
        const auto payload = uint32_t(index);
        return runs->insertEntry(&payload, runs->count(), cp);
    });
}

bool readProperties(ReadState& state, MKXmlDecoder& decoder, const std::vector<uint32_t>& fonts) {
    KorvelDoc* doc = state.doc;
    doc->properties->deleteAllEntries();
    return forEachChild(decoder, [&] {
        const auto group = uint32_t(
            decoder.decodeAttribute(QStringLiteral("type"), kGroupWords, kGroupWords.size()));
        PropertyRecord record{};
        ReadPropsFromXml(decoder, &record, group);
        SanitizeBorder(&record);
        // A character record's font is a position in the fonts element's list, translated to that
        // entry's font index. A position past the list gives the first entry, and an empty list
        // gives 0.
        if (group == kCharGroup) {
            uint32_t number = record.body.chr.font;
            if (number >= fonts.size())
                number = 0;
            record.body.chr.font = fonts.empty() ? 0 : uint16_t(fonts[number]);
        }
        const uint64_t index = doc->properties->addEntry(&record);
        // An index at or above kNone fails, so ownIndex never holds kNone.
        if (IsNone(index) || index >= kNone)
            return false;
        // Each record notes its own position in the table.
        static_cast<PropertyRecord*>(doc->properties->entryAtIndex(index))->ownIndex =
            uint32_t(index);
        return true;
    });
}

bool readStyles(ReadState& state, MKXmlDecoder& decoder) {
    KorvelDoc* doc = state.doc;
    doc->styles->deleteAllEntries();
    return forEachChild(decoder, [&] {
        // Defaults: a user style of group 0 with no base, no next, idle copy state and no records.
        StyleEntry entry{kUserStyleId, 0, kNoStyle, kNoStyle, kNoStyle, kNone, kNone};
        const QString name =
            decoder.stringAttributeForTag(QStringLiteral("name")).value_or(QString());
        entry.kind = uint32_t(
            decoder.decodeAttribute(QStringLiteral("type"), kGroupWords, kGroupWords.size()));
        // A bin attribute gives the built-in id; without one the style stays a user style.
        if (decoder.stringAttributeForTag(QStringLiteral("bin")))
            entry.id = uint32_t(decoder.integerAttributeForTag(QStringLiteral("bin")));
        // The first style becomes Normal, id 0, whatever the file says.
        if (doc->styles->count() == 0)
            entry.id = 0;
        if (!forEachChild(decoder, [&] {
                const auto number = uint32_t(decoder.integerValue());
                switch (decoder.key()) {
                case kBaseKey:
                    entry.basedOn = number;
                    break;
                case kNextKey:
                    entry.next = number;
                    break;
                case kPropKey:
                    entry.ownProps = number;
                    break;
                case kCharKey:
                    entry.charProps = number;
                    break;
                default:
                    break;
                }
                return true;
            }))
            return false;
        // Values are stored as read; CheckedStyleLink checks basedOn and next before they index
        // the table.
        return !IsNone(doc->styles->addEntry(&entry, name));
    });
}

bool readFormat(ReadState& state, MKXmlDecoder& decoder, int64_t inner) {
    KorvelDoc* doc = state.doc;
    // Local to this format element, so the fonts element must come before properties for fonts to
    // be translated.
    std::vector<uint32_t> fonts;
    // Reset so that a format without a normal list element is noticed at the end; the two property
    // caches are cleared along with it.
    doc->normalListProps = kNone;
    doc->charPropsCache.index = kNone;
    doc->paraPropsCache.index = kNone;
    const Walk walk = walkElements(decoder, inner, [&] {
        switch (decoder.key()) {
        case kFontsKey:
            return forEachChild(decoder, [&] {
                fonts.push_back(IndexOfFont(decoder.value()));
                return true;
            });
        case kPropertiesKey:
            return readProperties(state, decoder, fonts);
        case kStylesKey:
            return readStyles(state, decoder);
        case kCharKey:
            return readRunPairs(state, doc->charRuns.get(), decoder);
        case kParaKey:
            return readRunPairs(state, doc->paraRuns.get(), decoder);
        case kDocpropKey: {
            PropertyRecord record{};
            ReadPropsFromXml(decoder, &record, kDocGroup);
            doc->docProps = record.body.doc;
            return true;
        }
        case kNormalChapterKey:
            doc->normalChapterProps = uint32_t(decoder.integerValue());
            return true;
        case kNormalListKey:
            doc->normalListProps = uint32_t(decoder.integerValue());
            return true;
        case kNormalTableKey:
            doc->normalTableProps = uint32_t(decoder.integerValue());
            return true;
        default:
            return true;
        }
    });
    if (!walkedPart(decoder, walk))
        return false;
    state.formatRead = true;
    // When the file gave no normal list record, SetNormalListProps makes one, and its failure
    // fails the format.
    return !IsNone(doc->normalListProps) || SetNormalListProps(doc);
}

// Installs the text as the document's only block and piece.
bool storeText(KorvelDoc* doc, const QString& text, std::optional<QString>* reason) {
    // The text must be exactly totalLength units long.
    if (text.size() != doc->totalLength)
        return false;
    std::unique_ptr<char16_t[]> block(new (std::nothrow) char16_t[size_t(text.size())]);
    if (!block) {
        *reason = QString::fromUtf16(kNoTextMemoryReason);
        return false;
    }
    std::memcpy(block.get(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    // The pointer is taken before the block is moved into the list; the piece table keeps this
    // pointer.
    const char16_t* units = block.get();
    doc->blocks.clear();
    try {
        doc->blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        *reason = QString::fromUtf16(kNoTextMemoryReason);
        return false;
    }
    // One piece at cp 0 covers the whole text.
    doc->pieces->deleteAllEntries();
    doc->pieces->setMaxCp(doc->totalLength);
    if (!doc->pieces->insertEntry(&units, 0, 0))
        return false;
    // The last block is full: its capacity equals the length and nothing is free.
    doc->lastBlockCapacity = uint32_t(doc->totalLength);
    doc->lastBlockFree = 0;
    return true;
}

bool readText(ReadState& state, MKXmlDecoder& decoder, std::optional<QString>* reason) {
    if (!state.lengthRead)
        return state.refuse();
    QString text;
    // Run values are joined, k0 and k1 elements become the two marker characters, and other
    // children are ignored.
    const bool read = forEachChild(decoder, [&] {
        switch (decoder.key()) {
        case kRunKey:
            text += decoder.value();
            break;
        case kK0Key:
            text += QChar(kMarker0);
            break;
        case kK1Key:
            text += QChar(kMarker1);
            break;
        default:
            break;
        }
        // A text longer than the document can never be stored.
        return text.size() <= state.doc->totalLength;
    });
    // storeText also rejects a text shorter than totalLength.
    if (!read || !storeText(state.doc, text, reason))
        return false;
    state.textStored = true;
    return true;
}

// Blanks the units of knots of unknown type and drops their entries.
void removeUnknownKnots(KorvelDoc* doc) {
    // Walks backwards, so deleting an entry does not shift entries not yet visited.
    for (uint64_t i = doc->knots->count(); i > 0; --i) {
        const uint64_t index = i - 1;
        if (KnotEntryAt(doc, index).type != kNoKnot)
            continue;
        const uint32_t cp = KnotCpAt(doc, index);
        *const_cast<char16_t*>(DocumentTextPtr(doc, cp, nullptr)) = u' ';
        doc->knots->deleteEntryAtIndex(index);
    }
    doc->unknownKnotRead = 0;
}

NativeReadResult failed(std::optional<QString> reason = std::nullopt) {
    return {false, std::move(reason)};
}

NativeReadResult damaged() {
    return failed(QString::fromUtf16(kDamagedDocumentReason));
}

NativeReadResult finish(ReadState& state) {
    // All three parts must have been read and the document must pass DocumentIsSound before
    // anything is changed.
    if (!state.lengthRead || !state.formatRead || !state.textStored || !DocumentIsSound(state.doc))
        return damaged();
    // Unknown knots are dropped only after the check above.
    if (state.doc->unknownKnotRead)
        removeUnknownKnots(state.doc);
    // Files list only some bookmarks in their GUID table and never store
    // the style list.
    IdentifyBookmarks(state.doc);
    if (!RebuildStyleList(state.doc))
        return failed();
    return {true, std::nullopt};
}

// A file of the document that exists: a regular file of bounded size.
std::optional<QString> checkDocumentFile(const QString& path) {
    const QFileInfo info(path);
    // A missing, non-regular or oversized file is reported as damage.
    if (!info.exists())
        return QString::fromUtf16(kDamagedDocumentReason);
    if (!info.isFile() || info.size() > kMaxDocumentFileBytes)
        return QString::fromUtf16(kDamagedDocumentReason);
    return std::nullopt;
}

std::unique_ptr<MKXmlDecoder> openXml(const QString& path, std::optional<QString>* reason) {
    // The reason is stored and tested in one step; nullopt means the file may be opened.
    if ((*reason = checkDocumentFile(path)))
        return nullptr;
    QString error;
    std::unique_ptr<MKXmlDecoder> decoder = MKXmlDecoder::createWithFile(path, &error);
    if (!decoder) {
        *reason = error;
        return nullptr;
    }
    decoder->setKeyDecoder(g_documentKeyDecoder);
    return decoder;
}

std::optional<QString> errorOf(const MKXmlDecoder& decoder) {
    if (decoder.error().isEmpty())
        return std::nullopt;
    return decoder.error();
}

// Opens one part of a package and reads past its root and version.
std::unique_ptr<MKXmlDecoder> openPart(const QString& path, int32_t root,
                                       NativeReadResult* failure) {
    std::optional<QString> reason;
    std::unique_ptr<MKXmlDecoder> decoder = openXml(path, &reason);
    if (!decoder) {
        *failure = failed(reason);
        return nullptr;
    }
    // The first tag must be the part's root, and the next tag the version.
    if (!decoder->getNextTag() || decoder->key() != root) {
        *failure = failed(errorOf(*decoder));
        return nullptr;
    }
    if (!decoder->getNextTag() || decoder->key() != kVerKey) {
        *failure = failed();
        return nullptr;
    }
    if (decoder->integerValue() > kNewestVersion) {
        *failure = failed(QString::fromUtf16(kLaterVersionReason));
        return nullptr;
    }
    return decoder;
}

NativeReadResult partFailed(const ReadState& state) {
    return state.damaged ? damaged() : failed();
}

NativeReadResult readPackage(const QString& path, KorvelDoc* doc) {
    ReadState state{doc, QDir::cleanPath(path)};
    NativeReadResult failure;
    // Structure is read before format, because format's run tables refuse without the length that
    // structure gives.
    std::unique_ptr<MKXmlDecoder> decoder =
        openPart(state.package + QStringLiteral("/structure.xml"), kStructureKey, &failure);
    if (!decoder)
        return failure;
    if (!readStructure(state, *decoder, decoder->level()))
        return partFailed(state);
    decoder = openPart(state.package + QStringLiteral("/format.xml"), kFormatKey, &failure);
    if (!decoder)
        return failure;
    if (!readFormat(state, *decoder, decoder->level()))
        return partFailed(state);
    // Closes format.xml before the text file is read.
    decoder.reset();

    const QString textPath = state.package + QStringLiteral("/document.txt");
    if (std::optional<QString> reason = checkDocumentFile(textPath))
        return failed(reason);
    QFile file(textPath);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    // Strict UTF-8: any invalid sequence fails the read.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return failed(QStringLiteral("The file is not valid UTF-8."));
    // Without a length from structure.xml the text cannot be checked, so the file is damaged.
    if (!state.lengthRead)
        return damaged();
    std::optional<QString> reason;
    if (!storeText(doc, text, &reason))
        return failed(reason);
    state.textStored = true;
    return finish(state);
}

NativeReadResult readOneFile(const QString& path, KorvelDoc* doc) {
    ReadState state{doc, QString()};
    std::optional<QString> reason;
    std::unique_ptr<MKXmlDecoder> decoder = openXml(path, &reason);
    if (!decoder)
        return failed(reason);
    // The root must be the Korvel element, and it must have content.
    if (!decoder->getNextTag() || decoder->key() != kKorvelKey || !isOpen(*decoder))
        return damaged();
    // Holds the first failure; once it is set the lambda answers false, which stops the walk.
    std::optional<NativeReadResult> refused;
    const Walk walk = walkElements(*decoder, decoder->level(), [&] {
        switch (decoder->key()) {
        case kFormatKey:
            // An empty format or structure element is skipped rather than read.
            if (isOpen(*decoder) && !readFormat(state, *decoder, decoder->level()))
                refused = partFailed(state);
            break;
        case kImagesKey:
            if (!readPictures(state, *decoder))
                refused = partFailed(state);
            break;
        case kStructureKey:
            if (isOpen(*decoder) && !readStructure(state, *decoder, decoder->level()))
                refused = partFailed(state);
            break;
        case kTextKey:
            // A failed text read gives its own reason, such as lack of memory, unless the file was
            // marked damaged.
            if (!readText(state, *decoder, &reason))
                refused = state.damaged ? damaged() : failed(reason);
            break;
        case kVerKey:
            if (decoder->integerValue() > kNewestVersion)
                refused = failed(QString::fromUtf16(kLaterVersionReason));
            break;
        default:
            break;
        }
        return !refused;
    });
    if (refused)
        return *refused;
    // Accepted when the root closed, or when input ended with no error and the decoder is done.
    if (walk == Walk::Closed || (decoder->error().isEmpty() && decoder->isDone()))
        return finish(state);
    return failed(errorOf(*decoder));
}

bool isPackagePath(const QString& path) {
    // The suffix is compared case-insensitively; these two suffixes select the package form.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(u"TWwrite", Qt::CaseInsensitive) == 0 ||
           suffix.compare(u"TWwrite_autosave", Qt::CaseInsensitive) == 0;
}

} // namespace

NativeReadResult ReadNativeDocument(const QString& path, KorvelDoc* doc) {
    // A null document fails with no reason.
    if (!doc)
        return failed();
    return isPackagePath(path) ? readPackage(path, doc) : readOneFile(path, doc);
}

void SetEngineResourceFolder(const QString& folder) {
    // readPicture reads this folder for resource pictures.
    s_resourceFolder = folder;
}

QString EngineResourceFolder() {
    return s_resourceFolder;
}
