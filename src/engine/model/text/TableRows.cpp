// The walk over a table's rows (see TableRows.h).
#include "text/TableRows.h"

// Starts one cp past the table's own start.
TableRows::TableRows(const DocRange& table) : TableRows(table, table.start + 1) {}

TableRows::TableRows(const DocRange& table, uint32_t from)
    : m_doc(table.doc), m_cp(from), m_tableLimit(table.limit) {}

bool TableRows::next(KnotRecord* row) {
    // Stops once m_cp reaches limit - 1, the table's closing marker, or beyond.
    if (m_cp + 1 >= m_tableLimit)
        return false;
    FetchKnot(m_doc, m_cp, row, kRowKnot);
    // Only a non-empty row that begins exactly at m_cp counts; otherwise m_cp stays where it is.
    if (!KnotFound(*row) || row->range.start != m_cp || row->range.limit <= m_cp)
        return false;
    m_cp = row->range.limit;
    return true;
}
