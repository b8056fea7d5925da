/*
 * Keeps a named table of headings, widths and text rows, answering out-of-range indices with null
 * or a zero width.
 */
#include "UT_InfoTree.h"

UT_InfoTree::UT_InfoTree(const char *name) : myName(UT_String::ALWAYS_DEEP, name ? name : "") {}

UT_InfoTree::~UT_InfoTree() {}

void
UT_InfoTree::addColumnHeading(const char *name, fpreal32 width)
{
    // Both lists grow together, so index i means the same column in each.
    myHeadings.append(name ? name : "");
    myWidths.push_back(width);
}

const char *
UT_InfoTree::getColumnHeading(int i) const
{
    return i >= 0 && i < myHeadings.entries() ? myHeadings(i).nonNullBuffer() : nullptr;
}

fpreal32
UT_InfoTree::getColumnWidth(int i) const
{
    return i >= 0 && i < (int)myWidths.size() ? myWidths[(size_t)i] : 0.0f;
}

ut_PropertyRow *
UT_InfoTree::addProperties(const char *v0, const char *v1, const char *v2, const char *v3)
{
    // Rows are held by pointer, so one returned earlier stays valid when myRows reallocates.
    myRows.emplace_back(new ut_PropertyRow());
    ut_PropertyRow *row = myRows.back().get();
    // Nulls leave no gap: "a", null, "b" appends just two texts.
    for (const char *v : {v0, v1, v2, v3})
        if (v)
            row->append(v);
    return row;
}

const ut_PropertyRow *
UT_InfoTree::getRow(int i) const
{
    return i >= 0 && i < (int)myRows.size() ? myRows[(size_t)i].get() : nullptr;
}
