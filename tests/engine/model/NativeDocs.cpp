/*
 * Builds the small, valid native document that the reader tests start from, and writes it to disk
 * in either of the two stored forms. SoundDocument fills a NativeDocParts with matching text, knot
 * and format pieces, and a test edits those strings before handing them to WritePackage or
 * WriteOneFile. Both writers wrap the same structure and format pieces in XML and put the version
 * element first. The package keeps the text as a raw UTF-8 file. The single file carries the text
 * inside the XML, through textElements.
 */
#include "NativeDocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each XML file written here, package part or single file, begins with this declaration.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The text as runs and marker elements.
QString textElements(const QString& text) {
    QString out;
    QString run;
    // Only a non-empty run becomes an element, so two markers in a row, or a marker at either end,
    // produce no empty run elements.
    const auto flush = [&] {
        if (!run.isEmpty())
            out += QStringLiteral("<run>") + escaped(run) + QStringLiteral("</run>");
        run.clear();
    };
    for (const QChar c : text) {
        // Units 0 and 1 are the markers that knots sit on. XML 1.0 cannot hold these characters,
        // even as character references, so each one closes the current run and becomes an empty
        // element. For example, "A", 0, "B" gives <run>A</run><k0/><run>B</run>.
        if (c.unicode() == 0 || c.unicode() == 1) {
            flush();
            out += c.unicode() == 0 ? QStringLiteral("<k0/>") : QStringLiteral("<k1/>");
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

} // namespace

NativeDocParts SoundDocument(const QString& mainText) {
    NativeDocParts parts;
    // The 15 skeleton units are 0, 1, "\n" and then six pairs of 1 and "\n". A knot sits on cp 0
    // and on every 1, and the main text starts at cp 15.
    const char16_t skeleton[] = {0, 1, '\n', 1, '\n', 1, '\n', 1, '\n', 1, '\n', 1, '\n', 1, '\n'};
    parts.text = QString::fromUtf16(skeleton, 15) + mainText + QStringLiteral("\n");
    // With the default "Hello", total is 15 + 5 + 1 = 21, so the length element reads "20,21": the
    // user length leaves out the final paragraph mark.
    const int total = int(parts.text.size());
    parts.structure = QStringLiteral("<length>%1,%2</length><knots>").arg(total - 1).arg(total);
    parts.structure +=
        QStringLiteral("<knot cp=\"0\" type=\"chapter\" kink=\"beg\"><prop>2</prop></knot>");
    // These are the mid knots on cps 1, 3, 5, 7, 9 and 11, each on a 1 unit. With the begin knot
    // on cp 0 and the end knot on cp 13, that makes 8 chapter knots.
    for (int cp = 1; cp <= 11; cp += 2)
        parts.structure +=
            QStringLiteral("<knot cp=\"%1\" type=\"chapter\" kink=\"mid\"/>").arg(cp);
    parts.structure += QStringLiteral("<knot cp=\"13\" type=\"chapter\" kink=\"end\"/></knots>");
    // The property records are numbered in order: 0 paragraph, 1 character, 2 chapter, 3 table, 4
    // list. The chapter knot's prop, the style, the runs and the normal records all refer to them
    // by these numbers.
    parts.format = QStringLiteral(
        "<fonts><font>DejaVu Sans</font></fonts>"
        "<properties><prop type=\"para\"/><prop type=\"char\"><size>48</size></prop>"
        "<prop type=\"chap\"><cols>1</cols></prop><prop type=\"table\"/><prop type=\"list\"/>"
        "</properties>"
        "<styles><style name=\"Normal\" type=\"para\" bin=\"0\"><prop>0</prop><char>1</char>"
        "<next>0</next></style></styles>"
        "<char><run>0,1</run></char><para><run>0,0</run></para>"
        "<normal_chapter>2</normal_chapter><normal_table>3</normal_table>"
        "<normal_list>4</normal_list>");
    return parts;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // If the file cannot be opened, nothing is written and no error is returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString WritePackage(const QString& folder, const NativeDocParts& parts, const QString& name) {
    const QString package = folder + u'/' + name + QStringLiteral(".TWwrite");
    QDir().mkpath(package + QStringLiteral("/Images"));
    const QString ver = QStringLiteral("<ver>") + parts.version + QStringLiteral("</ver>");
    WriteBytes(package + QStringLiteral("/structure.xml"),
               (kDeclaration + QStringLiteral("<structure>") + ver + parts.structure +
                QStringLiteral("</structure>\n"))
                   .toUtf8());
    WriteBytes(package + QStringLiteral("/format.xml"),
               (kDeclaration + QStringLiteral("<format>") + ver + parts.format +
                QStringLiteral("</format>\n"))
                   .toUtf8());
    // Clearing withText leaves document.txt out of the package, which the damaged-document tests
    // rely on.
    if (parts.withText)
        WriteBytes(package + QStringLiteral("/document.txt"), parts.text.toUtf8());
    return package;
}

QString WriteOneFile(const QString& folder, const NativeDocParts& parts, const QString& name) {
    const QString path = folder + u'/' + name + QStringLiteral(".xml");
    QString xml = kDeclaration + QStringLiteral("<korvel><ver>") + parts.version +
                  QStringLiteral("</ver><structure>") + parts.structure +
                  QStringLiteral("</structure><format>") + parts.format +
                  QStringLiteral("</format>");
    // The text goes through textElements, so its marker units reach the XML as elements rather
    // than raw characters.
    if (parts.withText)
        xml += QStringLiteral("<text>") + textElements(parts.text) + QStringLiteral("</text>");
    xml += QStringLiteral("</korvel>\n");
    WriteBytes(path, xml.toUtf8());
    return path;
}
