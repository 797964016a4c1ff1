#include "ReferenceJournal.h"

#include <QStringDecoder>

#include "DateEntryList.h"
#include "JournalXmlReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QMap>
#include <QSet>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// The causes the journal reader may give for a well-formed journal it does
// not take, in the words notTaken uses. Each is in the README's list.
const QString kCauseXmlVersion = QStringLiteral("an XML version other than 1.0");
const QString kCauseEncoding = QStringLiteral("an encoding the reader does not read");
const QString kCauseNotJournal = QStringLiteral("a root element other than <journal>");
const QString kCauseNewerJournal = QStringLiteral("a journal version newer than 1");
const QString kCauseEntryDate = QStringLiteral("an entry whose date is not a day");
const QString kCauseFieldAttribute =
    QStringLiteral("a field, the weather or the picture's name with an attribute");
const QString kCauseFieldTwice = QStringLiteral("a field written twice with other text");
const QString kCauseFieldMarkup = QStringLiteral("a field holding markup");
const QString kCauseAttributeTwice =
    QStringLiteral("an attribute that entries of one day give two values");
const QString kCauseListAttributeTwice =
    QStringLiteral("an attribute that two lists of entries give two values");
const QString kCauseFieldNamespace =
    QStringLiteral("a later entry of a day whose fields, weather or picture stand in another "
                   "default namespace than the day's");
const QString kCauseListPrefix =
    QStringLiteral("an attribute of a later list of entries whose prefix the list before it or "
                   "the journal binds to another namespace");
const QString kCauseSettingMarkup =
    QStringLiteral("a setting of the journal (<date>, <view>, <fix>) holding markup");
const QString kCauseNotAnEntry =
    QStringLiteral("an element other than <entry> directly in <entries>");
const QString kCauseListItem = QStringLiteral(
    "a damaged item of a list (no text, markup in it, an acronym without its name, an "
    "anniversary without a day, a name for no field)");
const QString kCauseExternalEntity =
    QStringLiteral("a reference to an entity declared outside the file or not at all");
const QString kCauseFifthEditionName =
    QStringLiteral("a name that only XML's fifth edition allows (the reader takes names by the "
                   "fourth)");

// What one parse noticed through libxml2's callbacks.
struct ParseNotes {
    bool firstFatalSeen = false;
    QString error;
    int line = 0;
    int column = 0;
    bool externalEntity = false;
};
thread_local ParseNotes* t_notes = nullptr;

void noteError(void*, xmlErrorPtr error) {
    if (!t_notes || !error)
        return;
    if (error->code == XML_WAR_UNDECLARED_ENTITY || error->code == XML_ERR_UNDECLARED_ENTITY)
        t_notes->externalEntity = t_notes->externalEntity || error->level != XML_ERR_FATAL;
    if (error->level == XML_ERR_FATAL && !t_notes->firstFatalSeen) {
        t_notes->firstFatalSeen = true;
        t_notes->error = QString::fromUtf8(error->message ? error->message : "").trimmed();
        t_notes->line = error->line;
        t_notes->column = error->int2;
    }
}

// Nothing outside the bytes is ever read: an external entity reads as empty
// text, and the reading notes that one was asked for.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr context) {
    if (t_notes)
        t_notes->externalEntity = true;
    return xmlNewStringInputStream(context, BAD_CAST "");
}

void setUpOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
        // libxml2 refuses an element once as many are open as this limit
        // and one more; the journal reader refuses one beyond its own
        // limit: one level fewer makes both refuse the same element.
        xmlParserMaxDepth = JournalFileInternal::kDeepestNesting - 1;
    });
}

// A parsed document, freed with its context.
struct Parsed {
    xmlParserCtxtPtr context = nullptr;
    xmlDocPtr doc = nullptr;
    ParseNotes notes;
    bool wellFormed = false;
    Parsed() = default;
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    ~Parsed() {
        if (doc)
            xmlFreeDoc(doc);
        if (context)
            xmlFreeParserCtxt(context);
    }
};

// Whether the text is UTF-16, by its byte-order mark or its first characters.
bool isUtf16(QByteArrayView bytes) {
    if (bytes.startsWith(QByteArrayView("\xff\xfe\0\0", 4)))
        return false;
    return bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff") ||
           bytes.startsWith(QByteArrayView("<\0?\0", 4)) ||
           bytes.startsWith(QByteArrayView("\0<\0?", 4));
}

// Whether the text holds the character U+0000: a NUL byte, or in UTF-16 (by
// its byte-order mark or its first characters) a unit of two.
bool holdsNul(QByteArrayView bytes) {
    if (!isUtf16(bytes))
        return bytes.contains('\0');
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
        if (bytes[at] == '\0' && bytes[at + 1] == '\0')
            return true;
    }
    return false;
}

// Whether the DOCTYPE of a text libxml2 took has no blank after its
// keyword: the prolog's declaration, comments and instructions are passed
// over to the first markup that is none of them.
bool doctypeWithoutBlank(QByteArrayView bytes) {
    QString text;
    if (isUtf16(bytes)) {
        QStringDecoder decoder(bytes.startsWith("\xfe\xff") || bytes.startsWith(QByteArrayView("\0<", 2))
                                   ? QStringConverter::Utf16BE
                                   : QStringConverter::Utf16LE);
        text = decoder(bytes);
    } else {
        // Every character of the prolog's markup is ASCII here; a UTF-8
        // byte-order mark is one character before it.
        const qsizetype mark = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
        text = QString::fromLatin1(bytes.sliced(mark));
    }
    qsizetype at = text.startsWith(QChar(0xfeff)) ? 1 : 0;
    while (at < text.size()) {
        if (text[at].isSpace()) {
            ++at;
        } else if (text.mid(at, 4) == u"<!--") {
            const qsizetype end = text.indexOf(QStringLiteral("-->"), at + 4);
            if (end < 0)
                return false;
            at = end + 3;
        } else if (text.mid(at, 2) == u"<?") {
            const qsizetype end = text.indexOf(QStringLiteral("?>"), at + 2);
            if (end < 0)
                return false;
            at = end + 2;
        } else if (text.mid(at, 9) == u"<!DOCTYPE") {
            return at + 9 >= text.size() || !QStringView(u" \t\r\n").contains(text[at + 9]);
        } else {
            return false;
        }
    }
    return false;
}

// The options of every reading: the DOCTYPE's own entities expanded, CDATA
// read as the text it is; no external DTD (no XML_PARSE_DTDLOAD), no
// network, no recovery.
constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA;

// Reads the bytes, with `extraOptions`; as UTF-8 whatever their declaration
// names when `asText`.
void parse(QByteArrayView bytes, Parsed& parsed, bool asText = false, int extraOptions = 0) {
    setUpOnce();
    parsed.context = xmlNewParserCtxt();
    if (!parsed.context)
        return;
    t_notes = &parsed.notes;
    xmlSetStructuredErrorFunc(nullptr, noteError);
    const int options = (asText ? kOptions | XML_PARSE_IGNORE_ENC : kOptions) | extraOptions;
    // libxml2 passes over a byte left over at the end of UTF-16; it is half
    // a character, which no UTF-16 text ends with.
    if (!asText && isUtf16(bytes) && bytes.size() % 2 != 0) {
        parsed.notes.error = QStringLiteral("input conversion failed: a byte left over at the "
                                            "end of UTF-16");
        parsed.notes.firstFatalSeen = true;
        t_notes = nullptr;
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        return;
    }
    // libxml2 has no UTF-32 of its own: such a text is given to it as UTF-8.
    QByteArray converted;
    const char* encoding = asText ? "UTF-8" : nullptr;
    if (!asText && (bytes.startsWith(QByteArrayView("\xff\xfe\0\0", 4)) ||
                    bytes.startsWith(QByteArrayView("\0\0\xfe\xff", 4)) ||
                    bytes.startsWith(QByteArrayView("<\0\0\0", 4)) ||
                    bytes.startsWith(QByteArrayView("\0\0\0<", 4)))) {
        const bool little = bytes[0] != '\0';
        // A unit that is no character is an encoding error, as libxml2's own
        // conversions take it: the text is refused there.
        const auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
        for (qsizetype at = 0; at < bytes.size(); at += 4) {
            char32_t unit = 0;
            for (qsizetype i = 0; i < 4 && at + i < bytes.size(); ++i)
                unit |= char32_t(units[at + i]) << (8 * (little ? i : 3 - i));
            if (bytes.size() - at < 4 || unit > 0x10ffff || (unit >= 0xd800 && unit <= 0xdfff)) {
                parsed.notes.error = QStringLiteral("input conversion failed: UTF-32 that is "
                                                    "no character at byte %1")
                                         .arg(at);
                parsed.notes.firstFatalSeen = true;
                t_notes = nullptr;
                xmlSetStructuredErrorFunc(nullptr, nullptr);
                return;
            }
        }
        // The one byte-order mark is left out; a second U+FEFF is a
        // character before the document, and stays one behind a UTF-8 mark.
        QStringDecoder decoder(little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE,
                               QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        converted = "\xef\xbb\xbf" + text.toUtf8();
        bytes = converted;
        encoding = "UTF-8";
    }
    parsed.doc = xmlCtxtReadMemory(parsed.context, bytes.data(), int(bytes.size()), "journal.xml",
                                   encoding, options);
    parsed.wellFormed = parsed.doc && parsed.context->wellFormed;
    // libxml2 stops at a NUL after the document's element as at the end of
    // the text; XML allows no NUL anywhere.
    if (parsed.wellFormed && (asText ? bytes.contains('\0') : holdsNul(bytes))) {
        parsed.wellFormed = false;
        parsed.notes.error = QStringLiteral("a NUL character, which XML does not allow");
        parsed.notes.firstFatalSeen = true;
    }
    // libxml2 takes "<!DOCTYPEname" too; XML wants a blank after DOCTYPE.
    if (parsed.wellFormed && doctypeWithoutBlank(bytes)) {
        parsed.wellFormed = false;
        parsed.notes.error = QStringLiteral("no blank after <!DOCTYPE");
        parsed.notes.firstFatalSeen = true;
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    t_notes = nullptr;
    if (!parsed.wellFormed && !parsed.notes.firstFatalSeen) {
        parsed.notes.error = QStringLiteral("not well-formed");
        parsed.notes.line = parsed.context->input ? parsed.context->input->line : 0;
    }
}

// A U+FEFF that begins a text is a character of it: QString::fromUtf8 would
// take it for a byte-order mark and drop it.
QString text(const xmlChar* chars) {
    if (!chars)
        return QString();
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(reinterpret_cast<const char*>(chars)));
}

QString qualifiedName(const xmlNode* node) {
    const QString name = text(node->name);
    return node->ns && node->ns->prefix ? text(node->ns->prefix) + u':' + name : name;
}

QString escaped(const QString& value, bool attribute) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'\r':
            out += QStringLiteral("&#13;");
            break;
        case u'"':
            out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case u'\t':
            out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
            break;
        case u'\n':
            out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// No part of a reading grows past this (an entity expanded many times over
// stays well below it).
constexpr qsizetype kLargestMarkup = 16 * 1024 * 1024;

// An element as the parser reads it, in one form whatever way it was
// written: attributes (namespace declarations among them) sorted by name,
// entities expanded, CDATA as text, an empty element with its end tag,
// comments and instructions as they were.
void appendMarkup(const xmlNode* first, QString& out);

void appendNode(const xmlNode* node, QString& out) {
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        const QString name = qualifiedName(node);
        QStringList attributes;
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
            attributes << (ns->prefix ? QStringLiteral("xmlns:") + text(ns->prefix)
                                      : QStringLiteral("xmlns")) +
                              QStringLiteral("=\"") + escaped(text(ns->href), true) + u'"';
        }
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
            const QString prefix = attribute->ns && attribute->ns->prefix
                                       ? text(attribute->ns->prefix) + u':'
                                       : QString();
            attributes << prefix + text(attribute->name) + QStringLiteral("=\"") +
                              escaped(text(value), true) + u'"';
            xmlFree(value);
        }
        attributes.sort();
        out += u'<' + name;
        for (const QString& attribute : attributes)
            out += u' ' + attribute;
        out += u'>';
        appendMarkup(node->children, out);
        out += QStringLiteral("</") + name + u'>';
        break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        out += escaped(text(node->content), false);
        break;
    case XML_COMMENT_NODE:
        out += QStringLiteral("<!--") + text(node->content) + QStringLiteral("-->");
        break;
    case XML_PI_NODE: {
        const QString data = text(node->content);
        out += QStringLiteral("<?") + text(node->name) +
               (data.isEmpty() ? QString() : u' ' + data) + QStringLiteral("?>");
        break;
    }
    case XML_ENTITY_REF_NODE: {
        // Only an entity that could not be expanded stays a reference.
        const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
        if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY)
            appendMarkup(entity->children, out);
        break;
    }
    default:
        break;
    }
}

// Each node of a list of siblings.
void appendMarkup(const xmlNode* first, QString& out) {
    for (const xmlNode* node = first; node && out.size() < kLargestMarkup; node = node->next)
        appendNode(node, out);
}

QString markup(const xmlNode* element) {
    QString out;
    appendNode(element, out);
    return out;
}

// The text of an element holding text only (comments and instructions are
// no text); none when it holds an element.
std::optional<QString> textOnly(const xmlNode* element) {
    QString out;
    for (const xmlNode* child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            return std::nullopt;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            out += text(child->content);
            break;
        case XML_ENTITY_REF_NODE: {
            // An entity that could not be expanded: its text, where it has any.
            const xmlEntity* entity = xmlGetDocEntity(child->doc, child->name);
            if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
                QString inner;
                appendMarkup(entity->children, inner);
                out += inner;
            }
            break;
        }
        default:
            break;
        }
    }
    return out;
}

bool hasAttributes(const xmlNode* element) {
    return element->properties || element->nsDef;
}

QString attributeText(const xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, BAD_CAST name);
    const QString result = text(value);
    xmlFree(value);
    return result;
}

// The day an entry's date names, as the journal writes it; 0 for none.
int32_t dayNamed(const QString& date) {
    const QString digits = date.trimmed();
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool fits = false;
    const qint64 day = digits.toLongLong(&fits);
    return fits && day > 0 && day <= std::numeric_limits<int32_t>::max() ? int32_t(day) : 0;
}

// The text field an entry's child names; -1 for none. The Date and Picture
// fields are no text of an entry's own.
int textFieldNamed(const QString& name) {
    for (int field = 0; field < kJournalFieldCount; ++field) {
        if (field != kFieldDate && field != kFieldPicture && g_fieldInfo[size_t(field)].key == name)
            return field;
    }
    return -1;
}

void addCause(QStringList& causes, const QString& cause) {
    if (!causes.contains(cause))
        causes << cause;
}

// Whether an item of the list `list` is one the journal can use.
bool usableListItem(const QString& list, const xmlNode* item) {
    const std::optional<QString> itemText = textOnly(item);
    if (!itemText || itemText->isEmpty())
        return false;
    if (list == u"acronyms")
        return xmlHasProp(item, BAD_CAST "name") != nullptr;
    if (list == u"anniversaries") {
        // Its day read as the program reads a number: blanks, a sign,
        // digits up to the first other character, kept to 32 bits.
        const QString date = attributeText(item, "date").trimmed();
        qsizetype at = date.startsWith(u'-') || date.startsWith(u'+') ? 1 : 0;
        qint64 value = 0;
        for (; at < date.size() && date[at].isDigit() && date[at].unicode() < 0x80 &&
               value < (qint64(1) << 40);
             ++at)
            value = value * 10 + (date[at].unicode() - '0');
        return uint32_t(value) != 0;
    }
    if (list == u"names") {
        const QString field = attributeText(item, "field");
        for (int i = 0; i < kJournalFieldCount; ++i) {
            if (g_fieldInfo[size_t(i)].key == field)
                return xmlHasProp(item, BAD_CAST "field") != nullptr;
        }
        return false;
    }
    return true;
}

// The attributes of an entry but its date (of a list of entries, with
// `withDate`, all), namespace declarations among them, by name as written.
QMap<QString, QString> entryAttributes(const xmlNode* element, bool withDate = false) {
    QMap<QString, QString> attributes;
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next)
        attributes.insert(ns->prefix ? QStringLiteral("xmlns:") + text(ns->prefix)
                                     : QStringLiteral("xmlns"),
                          text(ns->href));
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const QString name = attribute->ns && attribute->ns->prefix
                                 ? text(attribute->ns->prefix) + u':' + text(attribute->name)
                                 : text(attribute->name);
        if (name == u"date" && !withDate)
            continue;
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
        attributes.insert(name, text(value));
        xmlFree(value);
    }
    return attributes;
}

// Whether the entry holds a field, the weather, the picture's name or its
// mark: the elements the journal writes itself, in the entry's namespace.
bool holdsOwnElements(const xmlNode* element) {
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QString name = qualifiedName(child);
        if (textFieldNamed(name) >= 0 || name == u"image" || name == u"wicon" ||
            (name == u"picture" && !hasAttributes(child)))
            return true;
    }
    return false;
}

ReferenceEntry readEntry(const xmlNode* element, QStringList& causes) {
    ReferenceEntry entry;
    entry.day = dayNamed(attributeText(element, "date"));
    if (entry.day == 0)
        addCause(causes, kCauseEntryDate);
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QString name = qualifiedName(child);
        const int field = textFieldNamed(name);
        const std::optional<QString> value = textOnly(child);
        if (field >= 0 && hasAttributes(child)) {
            addCause(causes, kCauseFieldAttribute);
            continue;
        }
        if (field >= 0 && !value) {
            addCause(causes, kCauseFieldMarkup);
            entry.parts << markup(child);
            continue;
        }
        if (field >= 0) {
            std::optional<QString>& earlier = entry.fields[size_t(field)];
            if (earlier && !earlier->isEmpty() && !value->isEmpty() && *earlier != *value)
                addCause(causes, kCauseFieldTwice);
            if (!earlier || !value->isEmpty())
                earlier = *value;
            continue;
        }
        // The journal's own marks: the picture's name and mark, the weather,
        // which keep no attribute either.
        if (name == u"image" || name == u"wicon") {
            if (hasAttributes(child))
                addCause(causes, kCauseFieldAttribute);
            continue;
        }
        if (name == u"picture" && !hasAttributes(child) && value &&
            (value->isEmpty() || *value == g_checkmark))
            continue;
        entry.parts << markup(child);
    }
    return entry;
}

bool readerEncoding(QByteArrayView bytes, const xmlDoc* doc) {
    const auto starts = [&](std::initializer_list<unsigned char> prefix) {
        return bytes.size() >= qsizetype(prefix.size()) &&
               std::equal(prefix.begin(), prefix.end(),
                          reinterpret_cast<const unsigned char*>(bytes.data()));
    };
    // UTF-32 in either order, EBCDIC, UTF-16 without its byte-order mark.
    if (starts({0, 0, 0xfe, 0xff}) || starts({0xff, 0xfe, 0, 0}) || starts({0, 0, 0, '<'}) ||
        starts({'<', 0, 0, 0}) || starts({0x4c, 0x6f, 0xa7, 0x94}) || starts({0, '<', 0, '?'}) ||
        starts({'<', 0, '?', 0}))
        return false;
    const bool utf16 = starts({0xfe, 0xff}) || starts({0xff, 0xfe});
    const QString declared = text(doc->encoding).toLower();
    if (declared.isEmpty())
        return true;
    static const QSet<QString> read = {QStringLiteral("utf-8"),      QStringLiteral("utf8"),
                                       QStringLiteral("us-ascii"),   QStringLiteral("ascii"),
                                       QStringLiteral("iso-8859-1"), QStringLiteral("iso_8859-1"),
                                       QStringLiteral("iso8859-1"),  QStringLiteral("latin1"),
                                       QStringLiteral("latin-1"),    QStringLiteral("l1")};
    if (declared.startsWith(u"utf-16"))
        return utf16;
    return read.contains(declared);
}

} // namespace

QList<int32_t> ReferenceJournal::days() const {
    QList<int32_t> found;
    for (const ReferenceEntry& entry : entries) {
        if (entry.day != 0 && !found.contains(entry.day))
            found << entry.day;
    }
    return found;
}

ReferenceVerdict ReferenceWellFormed(QByteArrayView bytes) {
    Parsed parsed;
    parse(bytes, parsed);
    return {parsed.wellFormed, parsed.notes.error, parsed.notes.line, parsed.notes.column};
}

namespace {

ReferenceJournal readReference(QByteArrayView bytes, bool asText) {
    Parsed parsed;
    parse(bytes, parsed, asText);
    ReferenceJournal reading;
    reading.wellFormed = parsed.wellFormed;
    reading.error = parsed.notes.error;
    reading.line = parsed.notes.line;
    reading.column = parsed.notes.column;
    if (!parsed.wellFormed)
        return reading;
    QStringList& causes = reading.notTaken;
    if (text(parsed.doc->version) != u"1.0")
        addCause(causes, kCauseXmlVersion);
    // A text was read in the encoding the reader decided.
    if (!asText && !readerEncoding(bytes, parsed.doc))
        addCause(causes, kCauseEncoding);
    if (parsed.notes.externalEntity)
        addCause(causes, kCauseExternalEntity);
    // libxml2 takes names by XML's fifth edition, and by the fourth, which
    // the reader keeps to, when asked for the old rules.
    if (Parsed old; parse(bytes, old, asText, XML_PARSE_OLD10), !old.wellFormed)
        addCause(causes, kCauseFifthEditionName);
    const xmlNode* root = xmlDocGetRootElement(parsed.doc);
    reading.journal = root && qualifiedName(root) == u"journal";
    if (!reading.journal) {
        addCause(causes, kCauseNotJournal);
        return reading;
    }
    const QString version = attributeText(root, "version").trimmed();
    qsizetype digits = 0;
    while (digits < version.size() && version[digits] >= u'0' && version[digits] <= u'9')
        ++digits;
    if (digits > 0 && (digits > 9 || version.left(digits).toInt() > 1))
        addCause(causes, kCauseNewerJournal);
    static const QSet<QString> tables = {
        QStringLiteral("entries"),       QStringLiteral("acronyms"),
        QStringLiteral("anniversaries"), QStringLiteral("configurations"),
        QStringLiteral("names"),         QStringLiteral("date"),
        QStringLiteral("view"),          QStringLiteral("fix")};
    // The attributes each day's entries gave so far, in every <entries>, and
    // those the lists of entries gave.
    QMap<int32_t, QMap<QString, QString>> dayAttributes;
    QMap<QString, QString> listAttributes;
    // The default namespace each day's first entry stands in, and the
    // prefixes the first list of entries binds, with the journal's.
    QMap<int32_t, QString> dayNamespaces;
    QMap<QString, QString> firstListScope;
    bool firstList = true;
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QString name = qualifiedName(child);
        if (!tables.contains(name)) {
            reading.parts << markup(child);
            continue;
        }
        if (name == u"acronyms" || name == u"anniversaries" || name == u"configurations" ||
            name == u"names") {
            for (const xmlNode* item = child->children; item; item = item->next) {
                if (item->type == XML_ELEMENT_NODE && !usableListItem(name, item))
                    addCause(causes, kCauseListItem);
            }
        }
        if (name == u"date" || name == u"view" || name == u"fix") {
            for (const xmlNode* inner = child->children; inner; inner = inner->next) {
                if (inner->type == XML_ELEMENT_NODE)
                    addCause(causes, kCauseSettingMarkup);
            }
        }
        if (name != u"entries")
            continue;
        const QMap<QString, QString> attributes = entryAttributes(child, true);
        // A later list's attribute is written on the first list, under a
        // prefix bound to its namespace there.
        for (const xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
            if (firstList || !attribute->ns || !attribute->ns->prefix)
                continue;
            const QString prefix = text(attribute->ns->prefix);
            const QString uri = text(attribute->ns->href);
            if (firstListScope.value(prefix, uri) != uri &&
                !std::any_of(firstListScope.cbegin(), firstListScope.cend(),
                             [&](const QString& bound) { return bound == uri; }))
                addCause(causes, kCauseListPrefix);
        }
        if (firstList) {
            xmlNsPtr* const inScope = xmlGetNsList(parsed.doc, child);
            for (xmlNsPtr* ns = inScope; ns && *ns; ++ns) {
                if ((*ns)->prefix)
                    firstListScope.insert(text((*ns)->prefix), text((*ns)->href));
            }
            xmlFree(inScope);
        }
        firstList = false;
        for (auto attribute = attributes.begin(); attribute != attributes.end(); ++attribute) {
            const auto found = listAttributes.constFind(attribute.key());
            if (found == listAttributes.cend())
                listAttributes.insert(attribute.key(), attribute.value());
            else if (*found != attribute.value())
                addCause(causes, kCauseListAttributeTwice);
        }
        for (const xmlNode* entry = child->children; entry; entry = entry->next) {
            if (entry->type != XML_ELEMENT_NODE)
                continue;
            if (qualifiedName(entry) != u"entry") {
                addCause(causes, kCauseNotAnEntry);
                continue;
            }
            reading.entries << readEntry(entry, causes);
            const int32_t day = reading.entries.back().day;
            if (day == 0)
                continue;
            const QString entryNamespace = entry->ns ? text(entry->ns->href) : QString();
            if (const auto first = dayNamespaces.constFind(day); first == dayNamespaces.cend())
                dayNamespaces.insert(day, entryNamespace);
            else if (*first != entryNamespace && holdsOwnElements(entry))
                addCause(causes, kCauseFieldNamespace);
            QMap<QString, QString>& held = dayAttributes[day];
            const QMap<QString, QString> attributes = entryAttributes(entry);
            for (auto attribute = attributes.begin(); attribute != attributes.end(); ++attribute) {
                const auto found = held.constFind(attribute.key());
                if (found == held.cend())
                    held.insert(attribute.key(), attribute.value());
                else if (*found != attribute.value())
                    addCause(causes, kCauseAttributeTwice);
            }
        }
    }
    return reading;
}

} // namespace

ReferenceJournal ReadReferenceJournal(QByteArrayView bytes) {
    return readReference(bytes, false);
}

ReferenceJournal ReadReferenceJournalText(QByteArrayView utf8) {
    return readReference(utf8, true);
}

namespace {

thread_local QSet<const xmlNode*>* t_ended = nullptr;

// The end of an element, noted before the tree is told of it.
void noteEnd(void* parser, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
    const auto* context = static_cast<xmlParserCtxtPtr>(parser);
    if (t_ended && context->node)
        t_ended->insert(context->node);
    xmlSAX2EndElementNs(parser, name, prefix, uri);
}

} // namespace

QList<ReferenceEntry> ReferenceEntriesBefore(QByteArrayView utf8, qsizetype end) {
    setUpOnce();
    QList<ReferenceEntry> entries;
    ParseNotes notes;
    t_notes = &notes;
    xmlSetStructuredErrorFunc(nullptr, noteError);
    // As xmlCtxtReadMemory reads, but the document kept as far as it was
    // read before the first fault.
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(utf8.data(), int(std::min(end, utf8.size())));
    if (context) {
        xmlCtxtUseOptions(context, kOptions | XML_PARSE_IGNORE_ENC);
        if (xmlCharEncodingHandlerPtr utf8Handler = xmlFindCharEncodingHandler("UTF-8"))
            xmlSwitchToEncoding(context, utf8Handler);
        // Whole are the elements whose end the parser read: it makes an
        // element of a start tag it then refuses, and takes elements off its
        // stack where the text ends, neither of them read whole.
        QSet<const xmlNode*> ended;
        t_ended = &ended;
        context->sax->endElementNs = noteEnd;
        xmlParseDocument(context);
        t_ended = nullptr;
        const xmlNode* root = context->myDoc ? xmlDocGetRootElement(context->myDoc) : nullptr;
        QList<const xmlNode*> all;
        for (const xmlNode* child = root && qualifiedName(root) == u"journal" ? root->children
                                                                              : nullptr;
             child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || qualifiedName(child) != u"entries")
                continue;
            for (const xmlNode* entry = child->children; entry; entry = entry->next) {
                if (entry->type == XML_ELEMENT_NODE && qualifiedName(entry) == u"entry")
                    all << entry;
            }
        }
        // A day that another entry names as well, in any list of entries and
        // whole or not, may hold what the reader read of that one before it
        // stopped.
        QMap<int32_t, int> named;
        for (const xmlNode* entry : all)
            ++named[dayNamed(attributeText(entry, "date"))];
        for (const xmlNode* entry : all) {
            if (!ended.contains(entry))
                continue;
            QStringList causes;
            ReferenceEntry read = readEntry(entry, causes);
            if (causes.isEmpty() && read.day != 0 && named.value(read.day) == 1)
                entries << read;
        }
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    t_notes = nullptr;
    return entries;
}

QString DescribeReference(const ReferenceJournal& reading) {
    if (!reading.wellFormed)
        return QStringLiteral("not well-formed at line %1, column %2: %3")
            .arg(reading.line)
            .arg(reading.column)
            .arg(reading.error);
    QString out = QStringLiteral("well-formed, %1 entries").arg(reading.entries.size());
    if (!reading.notTaken.isEmpty())
        out += QStringLiteral(", holding ") + reading.notTaken.join(QStringLiteral("; "));
    for (const ReferenceEntry& entry : reading.entries) {
        out += QStringLiteral("\n  day %1:").arg(entry.day);
        for (int field = 0; field < kJournalFieldCount; ++field) {
            if (entry.fields[size_t(field)])
                out += QStringLiteral(" <%1>%2").arg(g_fieldInfo[size_t(field)].key.toString(),
                                                     *entry.fields[size_t(field)]);
        }
        for (const QString& part : entry.parts)
            out += u' ' + part.left(300);
    }
    for (const QString& part : reading.parts)
        out += QStringLiteral("\n  journal: ") + part.left(300);
    return out;
}

namespace {

// The days named by one entry only.
QList<int32_t> singleDays(const ReferenceJournal& reading) {
    QMap<int32_t, int> named;
    for (const ReferenceEntry& entry : reading.entries)
        ++named[entry.day];
    QList<int32_t> single;
    for (auto day = named.begin(); day != named.end(); ++day) {
        if (day.key() != 0 && day.value() == 1)
            single << day.key();
    }
    return single;
}

const ReferenceEntry* entryOf(const ReferenceJournal& reading, int32_t day) {
    for (const ReferenceEntry& entry : reading.entries) {
        if (entry.day == day)
            return &entry;
    }
    return nullptr;
}

// An entry without Anniversaries of its own shows the journal's
// anniversary of its date there, which a save writes into it.
bool fromAnniversaries(const ReferenceEntry& written, int field) {
    return field == kFieldAnniversaries && !written.fields[size_t(field)];
}

QString fieldKey(int field) {
    return g_fieldInfo[size_t(field)].key.toString();
}

} // namespace

QString ReferenceDifferences(const ReferenceJournal& expected, const ReferenceJournal& found) {
    QStringList out;
    QList<int32_t> expectedDays = expected.days();
    QList<int32_t> foundDays = found.days();
    std::sort(expectedDays.begin(), expectedDays.end());
    std::sort(foundDays.begin(), foundDays.end());
    if (expectedDays != foundDays)
        out << QStringLiteral("%1 days, not %2").arg(foundDays.size()).arg(expectedDays.size());
    for (const int32_t day : singleDays(expected)) {
        const ReferenceEntry* const want = entryOf(expected, day);
        const ReferenceEntry* const have = entryOf(found, day);
        if (!have) {
            out << QStringLiteral("day %1 is missing").arg(day);
            continue;
        }
        for (int field = 0; field < kJournalFieldCount; ++field) {
            const QString wanted = want->fields[size_t(field)].value_or(QString());
            const QString had = have->fields[size_t(field)].value_or(QString());
            if (wanted != had && !fromAnniversaries(*want, field))
                out << QStringLiteral("day %1's <%2> holds \"%3\", not \"%4\"")
                           .arg(day)
                           .arg(fieldKey(field), had.left(200), wanted.left(200));
        }
        if (want->parts != have->parts)
            out << QStringLiteral("day %1's other parts are [%2], not [%3]")
                       .arg(day)
                       .arg(have->parts.join(u' ').left(400), want->parts.join(u' ').left(400));
    }
    if (expected.parts != found.parts)
        out << QStringLiteral("the journal's other parts are [%1], not [%2]")
                   .arg(found.parts.join(u' ').left(400), expected.parts.join(u' ').left(400));
    return out.join(QStringLiteral("; "));
}

namespace {

// What of `want`'s fields the day held as `read` does not hold.
void heldFieldsDiffer(const ReferenceEntry& want, const PimDateEntry& read, QStringList& out) {
    for (int field = 0; field < kJournalFieldCount; ++field) {
        const QString wanted = want.fields[size_t(field)].value_or(QString());
        const QString had = read.fieldValue(field).value_or(QString());
        if (field != kFieldDate && field != kFieldPicture && had != wanted &&
            !fromAnniversaries(want, field))
            out << QStringLiteral("day %1's <%2> read as \"%3\", not \"%4\"")
                       .arg(read.dayIndex())
                       .arg(fieldKey(field), had.left(200), wanted.left(200));
    }
}

} // namespace

QString HeldJournalDiffers(const ReferenceJournal& expected) {
    QStringList out;
    QList<int32_t> held;
    for (const auto& entry : dateEntries())
        held << entry->dayIndex();
    QList<int32_t> days = expected.days();
    std::sort(days.begin(), days.end());
    if (held != days)
        out << QStringLiteral("%1 days read, %2 written").arg(held.size()).arg(days.size());
    for (const int32_t day : singleDays(expected)) {
        const ReferenceEntry* const want = entryOf(expected, day);
        const PimDateEntry* const read = dateEntries().findDay(day);
        if (read)
            heldFieldsDiffer(*want, *read, out);
    }
    return out.join(QStringLiteral("; "));
}

QString HeldJournalLacks(const QList<ReferenceEntry>& entries) {
    ReferenceJournal reading;
    reading.entries = entries;
    QStringList out;
    for (const int32_t day : singleDays(reading)) {
        const ReferenceEntry* const want = entryOf(reading, day);
        const PimDateEntry* const read = dateEntries().findDay(day);
        if (!read) {
            out << QStringLiteral("day %1 is missing").arg(day);
            continue;
        }
        heldFieldsDiffer(*want, *read, out);
    }
    return out.join(QStringLiteral("; "));
}
