#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/** A module's block of cells on the editor's grid: rows of int flags, 1 meaning the cell belongs to
    the module. Every row is as long as the first; the row and column counts are derived once, at
    construction, by collectDetails().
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

/** A control's position inside its module, in panel units. */
struct GridPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

/** Walks the cells of value 1 of a grid in row-major order, then yields (-1, -1) for ever. */
struct CellCursor
{
    explicit CellCursor (const GridLayout& layout) : grid (&layout) {}

    GridPoint next()
    {
        GridPoint result { -1.0f, -1.0f };

        if (row >= grid->rows)
            done = true;

        while (! done)
        {
            const bool found = grid->cells[row][column] == 1;

            if (found)
                result = { (float) column, (float) row };

            if (++column >= grid->cells[row].size())
            {
                column = 0;

                if (++row >= grid->rows)
                    done = true;
            }

            if (found)
                break;
        }

        return result;
    }

    const GridLayout* grid = nullptr;
    bool done = false;
    size_t row = 0;
    size_t column = 0;
};
