// Documents holding one table, for the table tests: the table's markers and
// cell texts are laid into the main text, followed by a paragraph of text,
// and the table knot gets a property record the test shapes.
#pragma once

#include "EngineDocs.h"
#include "Knots.h"
#include "PropertyRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TableDoc {
    KorvelDocPtr doc;
    int32_t tableStart = 0;
    int32_t tableLimit = 0;
    // First cp of each row.
    std::vector<int32_t> rowStarts;
    // Per row, the cp of each cell's closing marker.
    std::vector<std::vector<int32_t>> cellEnds;
};

// A table of rows.size() rows, row r holding rows[r] as its cell texts,
// after `before` (which ends with its paragraph mark when given) and
// followed by `after` and its paragraph mark.
TableDoc MakeTableDoc(const std::vector<QStringList>& rows,
                      const QString& after = QStringLiteral("After"), const QString& before = {});
// The table's default record with `change` applied, given to the table knot.
template <typename Change> void SetTableProps(TableDoc& t, Change change);

// Gives the table knot of `t` the record.
void GiveTableProps(TableDoc& t, const PropertyRecord& record);
// The document's default table record.
PropertyRecord DefaultTableProps(KorvelDoc* doc);
// The cell colour (`a` of the closing marker) of row r, cell c.
void SetCellColor(TableDoc& t, size_t row, size_t cell, uint32_t kolor);

template <typename Change> void SetTableProps(TableDoc& t, Change change) {
    PropertyRecord record = DefaultTableProps(t.doc.get());
    change(record.body.table);
    GiveTableProps(t, record);
}
