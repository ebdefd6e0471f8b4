/*
 * Checks how GridLayout derives its sizes from a table of numbers and how CellCursor then walks
 * the table held by such a layout. The two count differently: the first-row count takes values
 * above 0, while the cursor yields cells equal to 1. Empty tables are tried on both.
 */
#include "editor/CellCursor.h"
#include "engine/GridLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Cells = std::vector<std::vector<int>>;

TEST (GridLayout, DerivesRowsColumnsAndFirstRowCells)
{
    struct Case
    {
        Cells cells;
        size_t rows, columns, firstRowCells;
    };

    const Case cases[] = {
        { { { 1, 1, 1, 1, 1 } }, 1, 5, 5 },
        { { { 1, 1 }, { 1, 1 } }, 2, 2, 2 },
        { { { 0, 1 }, { 1, 1 } }, 2, 2, 1 },
        { { { 1, 1, 1 }, { 1, 0, 0 } }, 2, 3, 3 },
        { { { 0, 2, 1, -1 } }, 1, 4, 2 }, // any value above 0 counts in the first row
        { {}, 0, 0, 0 }
    };

    for (const auto& c : cases)
    {
        const GridLayout grid (c.cells);
        EXPECT_EQ (grid.rows, c.rows);
        EXPECT_EQ (grid.columns, c.columns);
        EXPECT_EQ (grid.firstRowCells, c.firstRowCells);
        EXPECT_EQ (grid.cells, c.cells);
    }
}

TEST (GridLayout, CollectDetailsWithoutRowsKeepsFirstRowCells)
{
    GridLayout grid ({ { 1, 1, 0 } });
    // Emptying the cells by hand and collecting again resets rows and columns, but the first-row
    // count stays at the 2 found during construction.
    grid.cells.clear();
    grid.collectDetails();

    EXPECT_EQ (grid.rows, 0u);
    EXPECT_EQ (grid.columns, 0u);
    EXPECT_EQ (grid.firstRowCells, 2u);
}

TEST (CellCursor, YieldsCellsOfValueOneInRowMajorOrderThenMinusOne)
{
    struct Case
    {
        Cells cells;
        // Column first, then row: { 2, 1 } is the third cell of the second row.
        std::vector<std::pair<float, float>> points;
    };

    const Case cases[] = {
        { { { 1, 1, 1, 1, 1 } }, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } } },
        { { { 0, 1 }, { 1, 1 } }, { { 1, 0 }, { 0, 1 }, { 1, 1 } } },
        { { { 1, 0, 0 }, { 0, 0, 1 } }, { { 0, 0 }, { 2, 1 } } },
        { { { 2, 1 }, { 1, 0 } }, { { 1, 0 }, { 0, 1 } } }, // only the value 1 counts
        { { { 0, 0 }, { 0, 0 } }, {} },
        { {}, {} }
    };

    for (const auto& c : cases)
    {
        const GridLayout grid (c.cells);
        CellCursor cursor (grid);

        for (const auto& [x, y] : c.points)
        {
            const auto p = cursor.next();
            EXPECT_FLOAT_EQ (p.x, x);
            EXPECT_FLOAT_EQ (p.y, y);
        }

        // Asking again past the end must keep giving the same end mark, so a caller may overrun
        // without harm to the result.
        for (int i = 0; i < 3; ++i)
        {
            const auto p = cursor.next();
            EXPECT_FLOAT_EQ (p.x, -1.0f);
            EXPECT_FLOAT_EQ (p.y, -1.0f);
        }

        EXPECT_TRUE (cursor.done);
    }
}
} // namespace
