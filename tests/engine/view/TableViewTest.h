// A document view showing a paragraph, a table of two rows and a paragraph
// after it, in a real window, for the tests that move the caret through
// cells: the first column's cells wrap to several lines, the second
// column's second cell breaks its line at a paragraph mark.
#pragma once

#include "SelectionViewTest.h"
#include "TableDocs.h"

#include <QList>

inline const QString kWrappedCell = QStringLiteral("word word word word word word word word word");

class TableViewTest : public SelectionViewTest {
protected:
    void SetUp() override {
        openTables({{{kWrappedCell, "cell one"}, {kWrappedCell, "cell\none"}}});
    }
    // Shows `tables`, one right after the other, after `before` and before a
    // paragraph; every column 100 points wide.
    void openTables(const std::vector<std::vector<QStringList>>& tables,
                    const QString& before = QStringLiteral("Before the table.\n")) {
        m_table = MakeTablesDoc(tables, QStringLiteral("After the table."), before);
        ASSERT_TRUE(m_table.doc);
        SetTableProps(m_table, [](TableBody& b) {
            b.cols = 2;
            b.widths[0] = b.widths[1] = 100 * 12700;
        });
        open(KVDocument::create(std::move(m_table.doc)));
    }
    // The first cp of cell c of row r and the cp of its closing marker.
    std::pair<int32_t, int32_t> cell(size_t r, size_t c) const {
        const int32_t first = c == 0 ? m_table.rowStarts[r] + 1 : m_table.cellEnds[r][c - 1] + 1;
        return {first, m_table.cellEnds[r][c]};
    }
    // The first cp of each line of cell c of row r, read from where the
    // carets stand.
    QList<int32_t> cellLineStarts(size_t r, size_t c) const {
        const auto [first, end] = cell(r, c);
        QList<int32_t> starts{first};
        for (int32_t cp = first + 1; cp < end; ++cp)
            if (caretRect(cp).top() > caretRect(cp - 1).top())
                starts.append(cp);
        return starts;
    }
    // The table around cp.
    KnotRecord tableAt(int32_t cp) const {
        KnotRecord record;
        DocRange range;
        EXPECT_TRUE(CpIsWithinKnot(doc(), uint32_t(cp), kTableKnot, &range)) << cp;
        FetchKnot(doc(), range.start, &record, kTableKnot);
        return record;
    }

    TableDoc m_table;
};
