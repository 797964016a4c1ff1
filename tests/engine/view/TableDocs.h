// Documents holding one table, for the table tests: the table's markers and
// cell texts are laid into the main text, followed by a paragraph of text,
// and the table knot gets a property record the test shapes.
#pragma once

#include "EngineDocs.h"
#include "text/Knots.h"
#include "document/Pane.h"
#include "properties/PropertyRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TableDoc {
    KorvelDocPtr doc;
    // The first table's first cp and the last table's limit.
    int32_t tableStart = 0;
    int32_t tableLimit = 0;
    // First cp of each table.
    std::vector<int32_t> tableStarts;
    // First cp of each row, through all the tables.
    std::vector<int32_t> rowStarts;
    // Per row, the cp of each cell's closing marker.
    std::vector<std::vector<int32_t>> cellEnds;
};

// A table of rows.size() rows, row r holding rows[r] as its cell texts,
// after `before` (which ends with its paragraph mark when given) and
// followed by `after` and its paragraph mark.
TableDoc MakeTableDoc(const std::vector<QStringList>& rows,
                      const QString& after = QStringLiteral("After"), const QString& before = {});
// Makes `t` a table of rows (as MakeTableDoc does) and sets up its
// document's main pane without a view; that pane, or null.
Pane* OpenTable(TableDoc& t, const std::vector<QStringList>& rows);
// Tables one right after the other, each as MakeTableDoc lays out one.
TableDoc MakeTablesDoc(const std::vector<std::vector<QStringList>>& tables,
                       const QString& after = QStringLiteral("After"), const QString& before = {});
// The table's default record with `change` applied, given to every table knot.
template <typename Change> void SetTableProps(TableDoc& t, Change change);
// As SetTableProps, from a plain table: three columns 100 points wide with
// no margins, gaps, fixed height, border or alignment. The document's cached
// table record is dropped, so the next layout reads the new one.
template <typename Change> void SetPlainTableProps(TableDoc& t, Change change);

// Gives every table knot of `t` the record.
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

template <typename Change> void SetPlainTableProps(TableDoc& t, Change change) {
    SetTableProps(t, [&](TableBody& b) {
        b.cols = 3;
        for (int i = 0; i < 3; ++i) {
            b.widths[i] = 100 * 12700;
        }
        b.left = b.right = b.top = b.bottom = 0;
        b.cleft = b.cright = b.before = b.after = 0;
        b.height = 0;
        b.border = BorderProps{};
        b.autofit = b.insideonly = 0;
        b.align = 0;
        change(b);
    });
    ClearKnotRecord(t.doc->tableCache.get(), t.doc.get());
}
