/*
 * Builds test documents piece by piece and turns them into the one-file native form. Each text,
 * marker, record, run and picture call appends to a buffer, and cp() is kMainStart plus the main
 * text built so far, so every marker and run is tied to the point the text had reached when it was
 * called. parts() splices these pieces into the sound document's text, structure and format: it
 * keeps the skeleton text, fixes the length element and inserts knots, images, records and runs.
 * ReadComposed writes that result to a file and reads it back with the native reader.
 */
#include "ComposedDocs.h"

#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "reading/NativeReader.h"

#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records 0-4 are the sound document's: paragraph, character, chapter,
// table and list.
constexpr int kSoundRecords = 5;

// Builds "<name><run>0,first</run>…</name>" with the caller's runs after the leading one; for
// example "char" with runs {(20,6)} and first 1 gives
// "<char><run>0,1</run><run>20,6</run></char>". Added runs come from cp(), which is at least
// kMainStart, so none of them repeats the leading run's cp 0.
QString runsElement(const char* name, const std::vector<std::pair<uint32_t, int>>& runs,
                    int first) {
    QString xml = QStringLiteral("<%1><run>0,%2</run>").arg(QLatin1String(name)).arg(first);
    for (const auto& [cp, index] : runs)
        xml += QStringLiteral("<run>%1,%2</run>").arg(cp).arg(index);
    return xml + QStringLiteral("</%1>").arg(QLatin1String(name));
}

} // namespace

DocComposer::DocComposer() = default;

uint32_t DocComposer::cp() const {
    // For example, after text("ab") on a fresh composer this is 14 + 2 = 16.
    return kMainStart + uint32_t(m_main.size());
}

DocComposer& DocComposer::text(const QString& text) {
    m_main += text;
    return *this;
}

DocComposer& DocComposer::marker(uint32_t type, uint32_t kink, char16_t unit,
                                 const QString& children) {
    // The knot element takes cp() before the unit is appended, so the knot's cp is the marker
    // unit's own position; type and kink index the tag tables directly.
    m_knots << QStringLiteral("<knot cp=\"%1\" type=\"%2\" kink=\"%3\">%4</knot>")
                   .arg(cp())
                   .arg(QLatin1String(kKnotTypeTags[type]), QLatin1String(kKinkTypeTags[kink]),
                        children);
    m_main += QChar(unit);
    return *this;
}

int DocComposer::record(const QString& element) {
    m_records << element;
    // Indices continue after the sound document's five records, so the first call answers 5, the
    // next 6, and so on; parts() appends records in this same order.
    return kSoundRecords + int(m_records.size()) - 1;
}

DocComposer& DocComposer::paraRun(int index) {
    // The run starts at the text's current end, so call it before adding the text the run should
    // cover.
    m_paraRuns.emplace_back(cp(), index);
    return *this;
}

DocComposer& DocComposer::charRun(int index) {
    m_charRuns.emplace_back(cp(), index);
    return *this;
}

// The image is encoded as PNG into memory and stored base64 inside its element; the index counts
// only this composer's pictures, so the first call answers 0.
int DocComposer::picture(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_images << QStringLiteral("<image source=\"embed\" type=\"png\">%1</image>")
                    .arg(QString::fromLatin1(bytes.toBase64()));
    return int(m_images.size()) - 1;
}

DocComposer& DocComposer::link(const QString& target, const QString& shown) {
    // Target text goes between the first and middle markers, shown text between the middle and
    // last markers, and all three markers use unit 0. For example, link("u", "s") at cp 14 puts
    // markers at 14, 16 and 18, and cp() is 19 afterwards.
    marker(kLinkKnot, kFirstKink, kMarker0).text(target);
    marker(kLinkKnot, kMiddleKink, kMarker0).text(shown);
    return marker(kLinkKnot, kLastKink, kMarker0);
}

DocComposer& DocComposer::table(const std::vector<QStringList>& rows, int record) {
    // A negative record means "make one": its cols value is the cell count of the longest row, so
    // rows {{"a"},{"b","c"}} get a record with 2 columns.
    if (record < 0) {
        qsizetype columns = 0;
        for (const QStringList& row : rows)
            columns = std::max(columns, row.size());
        record = this->record(
            QStringLiteral("<prop type=\"table\"><cols>%1</cols></prop>").arg(columns));
    }
    // The table's first marker carries the record index as its prop child, so the reader links the
    // table to that record.
    marker(kTableKnot, kFirstKink, kMarker0, QStringLiteral("<prop>%1</prop>").arg(record));
    // Each row opens with a row marker on unit 0, and each cell's text is followed by a row marker
    // on unit 1: middle after every cell but the row's last, last after the final cell. For rows
    // {{"a","b"}} at 14 this gives the table start at 14, the row start at 15, "a" at 16, the
    // middle marker at 17, "b" at 18, the row end at 19 and the table end at 20.
    for (const QStringList& row : rows) {
        marker(kRowKnot, kFirstKink, kMarker0);
        for (qsizetype c = 0; c < row.size(); ++c)
            text(row[c]).marker(kRowKnot, c + 1 == row.size() ? kLastKink : kMiddleKink, kMarker1);
    }
    return marker(kTableKnot, kLastKink, kMarker1);
}

NativeDocParts DocComposer::parts() const {
    // Keeps only the sound document's first kMainStart units (the chapter skeleton), then adds the
    // composed main text and the final paragraph mark.
    NativeDocParts parts = SoundDocument();
    parts.text = parts.text.left(int(kMainStart)) + m_main + QStringLiteral("\n");
    const auto total = parts.text.size();
    const QString knotsEnd = QStringLiteral("</knots>");
    // The length becomes "user,total" with user = total - 1, the relation DocumentFault checks
    // first. For m_main "ab\n", total is 14 + 3 + 1 = 18, which gives "<length>17,18</length>".
    parts.structure.replace(QRegularExpression(QStringLiteral("<length>[^<]*</length>")),
                            QStringLiteral("<length>%1,%2</length>").arg(total - 1).arg(total));
    // Composed knots go just before the closing tag, after the sound document's own knot elements,
    // in the order the markers were added.
    parts.structure.replace(knotsEnd, m_knots.join(QString()) + knotsEnd);
    // No images section is written unless picture() was called.
    if (!m_images.isEmpty())
        parts.structure +=
            QStringLiteral("<images>") + m_images.join(QString()) + QStringLiteral("</images>");
    // Records are appended at the end of the properties, so they take the indices record()
    // promised, from 5 on.
    parts.format.replace(QStringLiteral("</properties>"),
                         m_records.join(QString()) + QStringLiteral("</properties>"));
    // Only these exact single-run elements are replaced; the leading run keeps the sound
    // document's record (1 for characters, 0 for paragraphs), and the composed runs follow it.
    parts.format.replace(QStringLiteral("<char><run>0,1</run></char>"),
                         runsElement("char", m_charRuns, 1));
    parts.format.replace(QStringLiteral("<para><run>0,0</run></para>"),
                         runsElement("para", m_paraRuns, 0));
    return parts;
}

KorvelDocPtr ReadComposed(const DocComposer& composer, const QString& folder, int32_t kind) {
    KorvelDocPtr doc = NewKorvelDoc(kind);
    // The file is written into `folder` before the reader opens it, so the folder must outlive
    // this call.
    const QString path = WriteOneFile(folder, composer.parts());
    const NativeReadResult result = ReadNativeDocument(path, doc.get());
    // A failed read adds a non-fatal test failure carrying the reader's reason, and the caller
    // gets null instead of a half-read document.
    EXPECT_TRUE(result.ok) << result.reason.value_or(QStringLiteral("no reason")).toStdString();
    if (!result.ok)
        return nullptr;
    return doc;
}
