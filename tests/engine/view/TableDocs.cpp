#include "TableDocs.h"

#include "KnotTypes.h"
#include "MKArrayCP.h"
#include "Properties.h"

TableDoc MakeTableDoc(const std::vector<QStringList>& rows, const QString& after,
                      const QString& before) {
    TableDoc t;
    QString text = before;
    std::vector<TestMarker> markers;
    auto cp = [&text] { return int32_t(kMainStart) + int32_t(text.size()); };
    t.tableStart = cp();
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
            markers.push_back(
                {uint32_t(cp()), kRowKnot, c + 1 == cells.size() ? kLastKink : kMiddleKink});
            text += QChar(0x0001);
        }
        t.cellEnds.push_back(ends);
    }
    markers.push_back({uint32_t(cp()), kTableKnot, kLastKink});
    text += QChar(0x0001);
    t.tableLimit = cp();
    text += after + QChar(0x000A);
    t.doc = MakeDocument(text, markers);
    return t;
}

PropertyRecord DefaultTableProps(KorvelDoc* doc) {
    PropertyRecord record{};
    SetDefaultProperties(doc, kTableGroup, &record);
    return record;
}

void GiveTableProps(TableDoc& t, const PropertyRecord& record) {
    SetPropsOnKink(t.doc.get(), KnotIndexAtCp(t.doc.get(), uint32_t(t.tableStart)),
                   IndexForProperties(t.doc.get(), record));
}

void SetCellColor(TableDoc& t, size_t row, size_t cell, uint32_t kolor) {
    const uint32_t index = KnotIndexAtCp(t.doc.get(), uint32_t(t.cellEnds[row][cell]));
    static_cast<KnotEntry*>(t.doc->knots->entryAtIndex(index))->a = int32_t(kolor);
}
