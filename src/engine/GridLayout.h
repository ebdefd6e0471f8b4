#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/** A module's block of cells on the editor's grid: rows of int flags, 1 meaning the cell belongs to
    the module. Every row is as long as the first; the row and column counts are derived once, at
    construction, by collectDetails(). The registry keeps one per module; where controls go inside
    a block is the editor's business (editor/CellCursor.h).
*/
struct GridLayout
{
    GridLayout (std::vector<std::vector<int>> gridCells = {})
        : cells (std::move (gridCells))
    {
        collectDetails();
    }

    /** Derives rows, columns and firstRowCells from the cells. */
    void collectDetails()
    {
        rows = cells.size();

        if (rows == 0)
        {
            columns = 0;
            return;
        }

        columns = cells.front().size();
        firstRowCells = 0;

        for (auto cell : cells.front())
            if (cell > 0)
                ++firstRowCells;
    }

    size_t rows = 0;
    size_t columns = 0;
    size_t firstRowCells = 0;
    std::vector<std::vector<int>> cells;
};
