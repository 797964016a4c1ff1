// The walk over a table's rows, first to last, that the exporters and the
// table layout share.
// Each row must start where the one before it ended; the walk ends at the
// table's closing marker, or earlier at the first cp where no such row
// starts, so a table whose rows do not fill it is never read past its end.
#pragma once

#include "EngineTypes.h"
#include "text/Knots.h"

#include <cstdint>

class TableRows {
public:
    // The rows of the table knot whose whole range is `table`: all of them,
    // or those from the row that starts at `from`.
    explicit TableRows(const DocRange& table);
    TableRows(const DocRange& table, uint32_t from);

    // Fetches the next row into `row`; false, the walk staying where it
    // stands, once it reached the table's closing marker or no row starts
    // there.
    bool next(KnotRecord* row);
    // Where the walk stands: the start of the row it gives next, and the
    // table's closing marker once the rows filled the table. A row that ran
    // past the closing marker leaves it past it.
    uint32_t cp() const { return m_cp; }

private:
    KorvelDoc* m_doc;
    uint32_t m_cp;
    uint32_t m_tableLimit;
};
