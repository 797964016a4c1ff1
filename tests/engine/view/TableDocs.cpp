/*
 * Builds table documents for the tests by laying markers and cell texts into one string and
 * recording each cp as it goes. The cp lambda reads the text length before each character is
 * appended, so every recorded cp belongs to the character added next. The other helpers open a
 * pane on such a document, give its table knots a property record, or set a cell's colour on its
 * closing marker's knot.
 */
#include "TableDocs.h"

#include "text/KnotTypes.h"
#include "MKArrayCP.h"
#include "properties/Properties.h"

TableDoc MakeTablesDoc(const std::vector<std::vector<QStringList>>& tables, const QString& after,
                       const QString& before) {
    TableDoc t;
    QString text = before;
    std::vector<TestMarker> markers;
    // For example, with no `before` and one row holding "ab": the table marker is at kMainStart,
    // the row marker at +1, the text at +2 and +3, the closing marker at +4 and the table's close
    // at +5, so tableLimit is +6.
    auto cp = [&text] { return int32_t(kMainStart) + int32_t(text.size()); };
    for (const std::vector<QStringList>& rows : tables) {
        t.tableStarts.push_back(cp());
        markers.push_back({uint32_t(cp()), kTableKnot, kFirstKink});
        text += QChar(0x0000);
        for (const QStringList& cells : rows) {
            t.rowStarts.push_back(cp());
            markers.push_back({uint32_t(cp()), kRowKnot, kFirstKink});
            text += QChar(0x0000);
            std::vector<int32_t> ends;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                text += cells[c];
                ends.push_back(cp());
                // Cell closing markers are row kinks: the middle kink for each cell but the row's
                // last, which gets the last kink.
                markers.push_back(
                    {uint32_t(cp()), kRowKnot, c + 1 == cells.size() ? kLastKink : kMiddleKink});
                text += QChar(0x0001);
            }
            t.cellEnds.push_back(ends);
        }
        markers.push_back({uint32_t(cp()), kTableKnot, kLastKink});
        text += QChar(0x0001);
    }
    t.tableStart = t.tableStarts.front();
    t.tableLimit = cp();
    text += after + QChar(0x000A);
    t.doc = MakeDocument(text, markers);
    return t;
}

TableDoc MakeTableDoc(const std::vector<QStringList>& rows, const QString& after,
                      const QString& before) {
    return MakeTablesDoc({rows}, after, before);
}

Pane* OpenTable(TableDoc& t, const std::vector<QStringList>& rows) {
    t = MakeTableDoc(rows);
    if (!t.doc || !SetupPane(t.doc.get(), nullptr, kMainPane, 0))
        return nullptr;
    // The pane SetupPane has just added is the last in the document's array.
    return &t.doc->panes[t.doc->paneCount - 1];
}

PropertyRecord DefaultTableProps(KorvelDoc* doc) {
    PropertyRecord record{};
    SetDefaultProperties(doc, kTableGroup, &record);
    return record;
}

void GiveTableProps(TableDoc& t, const PropertyRecord& record) {
    // Each recorded table start is the table marker's cp, and its knot is given the index of the
    // record.
    for (const int32_t start : t.tableStarts)
        SetPropsOnKink(t.doc.get(), KnotIndexAtCp(t.doc.get(), uint32_t(start)),
                       IndexForProperties(t.doc.get(), record));
}

void SetCellColor(TableDoc& t, size_t row, size_t cell, uint32_t kolor) {
    const uint32_t index = KnotIndexAtCp(t.doc.get(), uint32_t(t.cellEnds[row][cell]));
    static_cast<KnotEntry*>(t.doc->knots->entryAtIndex(index))->a = int32_t(kolor);
}
