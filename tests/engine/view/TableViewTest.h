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
        m_table =
            MakeTableDoc({{kWrappedCell, "cell one"}, {kWrappedCell, "cell\none"}},
                         QStringLiteral("After the table."), QStringLiteral("Before the table.\n"));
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
    // The caret rectangle of cp in view units.
    QRectF caretRect(int32_t cp) const {
        Locator locator;
        locator.doc = doc();
        locator.pane = pane();
        locator.cp = cp;
        QRectF rect;
        EXPECT_TRUE(GetRectContainingCp(&locator, &rect, false)) << cp;
        return rect;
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
    KnotRecord table() const {
        KnotRecord record;
        FetchKnot(doc(), uint32_t(m_table.tableStart), &record, kTableKnot);
        return record;
    }

    TableDoc m_table;
};
