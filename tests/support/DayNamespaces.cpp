#include "DayNamespaces.h"

#include <QXmlStreamReader>

namespace {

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
    attributes.sort();
    text += u' ' + attributes.join(u' ') + u'>';
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            text += elementMeaning(xml);
        else if (xml.isCharacters())
            text += xml.text().toString();
        else if (xml.isEndElement())
            break;
    }
    return text + QStringLiteral("</>");
}

} // namespace

DayMeaning MeaningOfDay(const QByteArray& text, const QString& day, const QStringList& fieldNames,
                        QString& error) {
    QXmlStreamReader xml(text);
    DayMeaning meaning;
    bool first = true;
    while (!xml.atEnd()) {
        xml.readNext();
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
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break;
            if (!xml.isStartElement())
                continue;
            if (fieldNames.contains(xml.name().toString())) {
                meaning.fieldNamespaces << xml.namespaceUri().toString();
                meaning.fields << xml.name().toString() + u'=' + xml.readElementText();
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
    compare("fields in", {expected.entryNamespace}, found.fieldNamespaces);
    compare("attributes", expected.attributes, found.attributes);
    compare("fields", expected.fields, found.fields);
    compare("parts", expected.parts, found.parts);
    return differences.join(QStringLiteral("; "));
}
