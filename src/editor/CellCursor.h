#pragma once

#include "engine/GridLayout.h"

#include <cstddef>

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
