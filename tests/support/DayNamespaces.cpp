/*
 * Reads what the entries of one day mean under XML namespaces in two separate ways: with
 * QXmlStreamReader in MeaningOfDay, and with expat's namespace processing in MeaningOfDayByExpat.
 * Both build the same DayMeaning strings, so their results can be compared. Each name is written
 * as "{uri}local", and each non-field element as its start tag with sorted attributes, then its
 * text and children, then "</>". The expat reading keeps its place in an ExpatDay shared by its
 * three callbacks, using depth to see where the day's entry, a field or a part opens and closes.
 * NamedPrefixesOfDay resolves "p:Thing" strings against the declarations in scope.
 */
#include "DayNamespaces.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <expat.h>

#include <vector>

namespace {

// A name in no namespace comes out as "{}local", so "{}a" and "{urn:x}a" stay distinct.
QString expanded(QStringView uri, QStringView local) {
    return u'{' + uri.toString() + u'}' + local.toString();
}

// The element the reader stands at, to its end, with its names expanded.
QString elementMeaning(QXmlStreamReader& xml) {
    QString text = u'<' + expanded(xml.namespaceUri(), xml.name());
    QStringList attributes;
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        attributes << expanded(attribute.namespaceUri(), attribute.name()) + u'=' +
                          attribute.value().toString();
    // Sorting makes attribute order in the text irrelevant. An element without attributes still
    // gets the space, as in "<{}a >", the same form expatStart builds.
    attributes.sort();
    text += u' ' + attributes.join(u' ') + u'>';
    while (!xml.atEnd()) {
        xml.readNext();
        // The recursive call reads a child to its own end, so the break below is reached only at
        // this element's end.
        if (xml.isStartElement())
            text += elementMeaning(xml);
        else if (xml.isCharacters())
            text += xml.text().toString();
        else if (xml.isEndElement())
            break;
    }
    return text + QStringLiteral("</>");
}

// What expat's events of one text make of the entries of one day.
struct ExpatDay {
    XML_Parser parser = nullptr;
    QString day;
    // Points at the caller's list, which must outlive the parse.
    const QStringList* fieldNames = nullptr;
    DayMeaning meaning;
    // Only the first entry of the day found sets entryNamespace; later ones of the day only add
    // attributes, fields and parts.
    bool first = true;
    // The depth of the elements open, and that of the day's entry open
    // (-1 when none).
    int depth = 0;
    // The entry's depth, so that its children are at entryDepth + 1.
    int entryDepth = -1;
    // The field open in the entry and its text, or the part open and the
    // meaning made of it so far.
    bool inField = false;
    QString field;
    QString part;
};

// An expanded name as expat gives it, "uri\x01local" or "local".
QString expandedName(const XML_Char* name) {
    const QString text = QString::fromUtf8(name);
    // The parser is created with separator 1, so a name without it is in no namespace.
    const qsizetype separator = text.indexOf(QChar(1));
    return separator < 0 ? expanded(QString(), text)
                         : expanded(text.left(separator), text.sliced(separator + 1));
}

QString localOf(const QString& expandedName) {
    return expandedName.sliced(expandedName.indexOf(u'}') + 1);
}

void XMLCALL expatStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* reading = static_cast<ExpatDay*>(user);
    const QString element = expandedName(name);
    // Counted before any early return, so that expatEnd's decrement pairs with every start,
    // skipped elements included.
    ++reading->depth;
    if (reading->entryDepth < 0) {
        if (localOf(element) != u"entry")
            return;
        bool ofDay = false;
        // expat passes attributes as null-terminated name/value pairs. Only an unprefixed "date"
        // matches, since a namespaced name carries "uri\x01" before it.
        for (int i = 0; attributes[i]; i += 2)
            ofDay = ofDay || (QString::fromUtf8(attributes[i]) == u"date" &&
                              QString::fromUtf8(attributes[i + 1]) == reading->day);
        if (!ofDay)
            return;
        reading->entryDepth = reading->depth;
        if (reading->first)
            reading->meaning.entryNamespace = element.mid(1, element.indexOf(u'}') - 1);
        reading->first = false;
        for (int i = 0; attributes[i]; i += 2) {
            if (QString::fromUtf8(attributes[i]) != u"date")
                reading->meaning.attributes
                    << expandedName(attributes[i]) + u'=' + QString::fromUtf8(attributes[i + 1]);
        }
        return;
    }
    // Only direct children of the entry are fields; a deeper element with a field's name goes into
    // a part.
    if (reading->depth == reading->entryDepth + 1 &&
        reading->fieldNames->contains(localOf(element))) {
        reading->inField = true;
        reading->meaning.fieldNamespaces << element.mid(1, element.indexOf(u'}') - 1);
        reading->field = element + u'=';
        return;
    }
    // Elements inside a field add nothing of their own, but their text still reaches the field
    // through expatText.
    if (reading->inField)
        return;
    QStringList named;
    for (int i = 0; attributes[i]; i += 2)
        named << expandedName(attributes[i]) + u'=' + QString::fromUtf8(attributes[i + 1]);
    named.sort();
    reading->part += u'<' + element + u' ' + named.join(u' ') + u'>';
}

void XMLCALL expatEnd(void* user, const XML_Char*) {
    auto* reading = static_cast<ExpatDay*>(user);
    // The depth before the decrement is that of the element closing.
    const int depth = reading->depth--;
    if (reading->entryDepth < 0)
        return;
    if (depth == reading->entryDepth) {
        reading->entryDepth = -1;
        return;
    }
    if (reading->inField) {
        if (depth == reading->entryDepth + 1) {
            reading->meaning.fields << reading->field;
            reading->inField = false;
        }
        return;
    }
    // Every element of a part closes with "</>". Once the entry's direct child closes, the part is
    // whole and is stored.
    reading->part += QStringLiteral("</>");
    if (depth == reading->entryDepth + 1) {
        reading->meaning.parts << reading->part;
        reading->part.clear();
    }
}

void XMLCALL expatText(void* user, const XML_Char* text, int length) {
    auto* reading = static_cast<ExpatDay*>(user);
    // Text directly inside the entry, such as whitespace between children, is dropped, as
    // MeaningOfDay skips characters there.
    if (reading->entryDepth < 0 || reading->depth == reading->entryDepth)
        return;
    (reading->inField ? reading->field : reading->part) += QString::fromUtf8(text, length);
}

} // namespace

DayMeaning MeaningOfDayByExpat(const QByteArray& text, const QString& day,
                               const QStringList& fieldNames, QString& error) {
    ExpatDay reading;
    reading.parser = XML_ParserCreateNS("UTF-8", '\x01');
    reading.day = day;
    reading.fieldNames = &fieldNames;
    XML_SetUserData(reading.parser, &reading);
    XML_SetElementHandler(reading.parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(reading.parser, expatText);
    // Parameter entities are never read, so only the document's internal subset affects what the
    // entities expand to.
    XML_SetParamEntityParsing(reading.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    error.clear();
    // The whole text goes in one final call. On failure, what the handlers gathered before the
    // error is still returned, with `error` set.
    if (XML_Parse(reading.parser, text.constData(), int(text.size()), XML_TRUE) != XML_STATUS_OK)
        error = QStringLiteral("expat: %1 at line %2")
                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(reading.parser))))
                    .arg(XML_GetCurrentLineNumber(reading.parser));
    XML_ParserFree(reading.parser);
    DayMeaning& meaning = reading.meaning;
    // The same normalization as in MeaningOfDay, so the two readings compare equal. Attributes
    // given by several entries count once. Fields are sorted but kept when repeated. Field
    // namespaces keep first-seen order. Parts stay in text order.
    meaning.attributes.sort();
    meaning.attributes.removeDuplicates();
    meaning.fields.sort();
    meaning.fieldNamespaces.removeDuplicates();
    return meaning;
}

DayMeaning MeaningOfDay(const QByteArray& text, const QString& day, const QStringList& fieldNames,
                        QString& error) {
    QXmlStreamReader xml(text);
    DayMeaning meaning;
    bool first = true;
    while (!xml.atEnd()) {
        xml.readNext();
        // The entry is matched by local name and by the value of the unprefixed date attribute.
        if (!xml.isStartElement() || xml.name() != u"entry" ||
            xml.attributes().value(QStringLiteral("date")) != day)
            continue;
        if (first)
            meaning.entryNamespace = xml.namespaceUri().toString();
        first = false;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.qualifiedName() != u"date")
                meaning.attributes << expanded(attribute.namespaceUri(), attribute.name()) + u'=' +
                                          attribute.value().toString();
        }
        // readElementText and elementMeaning each consume a child to its end, so the first end
        // element met here is the entry's own.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break;
            if (!xml.isStartElement())
                continue;
            if (fieldNames.contains(xml.name().toString())) {
                meaning.fieldNamespaces << xml.namespaceUri().toString();
                meaning.fields << expanded(xml.namespaceUri(), xml.name()) + u'=' +
                                      xml.readElementText();
            } else {
                meaning.parts << elementMeaning(xml);
            }
        }
    }
    meaning.attributes.sort();
    meaning.attributes.removeDuplicates();
    meaning.fields.sort();
    meaning.fieldNamespaces.removeDuplicates();
    error = xml.hasError() ? xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber())
                           : QString();
    return meaning;
}

QStringList NamedPrefixesOfDay(const QByteArray& text, const QString& day, QString& error) {
    // Matches a prefix and a local name joined by a colon, such as "p:Thing", anywhere in a value
    // or text.
    static const QRegularExpression named(QStringLiteral("([A-Za-z_][\\w.-]*):([\\w.-]+)"));
    QStringList meanings;
    // The declarations in scope at each open element, innermost last.
    std::vector<QHash<QString, QString>> scopes{{}};
    int entryDepth = -1;
    const auto note = [&](QStringView value) {
        for (const QRegularExpressionMatch& match : named.globalMatch(value)) {
            // A prefix bound nowhere gives an empty URI, so "q:X" becomes "q:X={}X".
            const QString uri = scopes.back().value(match.captured(1));
            meanings << match.captured(0) + QStringLiteral("={") + uri + u'}' + match.captured(2);
        }
    };
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Each element starts from a copy of its parent's scope, so its declarations reach its
            // descendants and are dropped when it ends.
            scopes.push_back(scopes.back());
            for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations())
                scopes.back().insert(declaration.prefix().toString(),
                                     declaration.namespaceUri().toString());
            if (entryDepth < 0 && xml.name() == u"entry" &&
                xml.attributes().value(QStringLiteral("date")) == day)
                entryDepth = int(scopes.size());
            if (entryDepth >= 0) {
                for (const QXmlStreamAttribute& attribute : xml.attributes())
                    note(attribute.value());
            }
        } else if (xml.isCharacters() && entryDepth >= 0) {
            note(xml.text());
        } else if (xml.isEndElement()) {
            if (entryDepth == int(scopes.size()))
                entryDepth = -1;
            scopes.pop_back();
        }
    }
    if (xml.hasError())
        error += xml.errorString();
    return meanings;
}

QString MeaningDifferences(const DayMeaning& expected, const DayMeaning& found) {
    QStringList differences;
    const auto compare = [&](const char* what, const QStringList& meant, const QStringList& held) {
        if (meant != held)
            differences << QStringLiteral("%1 [%2], not [%3]")
                               .arg(QString::fromLatin1(what), held.join(u' '), meant.join(u' '));
    };
    if (found.entryNamespace != expected.entryNamespace)
        differences << QStringLiteral("the entry in \"%1\", not \"%2\"")
                           .arg(found.entryNamespace, expected.entryNamespace);
    // Every field found must lie in the expected entry's namespace. With that namespace empty and
    // fields in "urn:x", this gives "fields in [urn:x], not []", and no fields at all differ as
    // well.
    compare("fields in", {expected.entryNamespace}, found.fieldNamespaces);
    compare("attributes", expected.attributes, found.attributes);
    compare("fields", expected.fields, found.fields);
    compare("parts", expected.parts, found.parts);
    return differences.join(QStringLiteral("; "));
}
