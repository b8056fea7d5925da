#ifndef UT_REFMATRIX_H
#define UT_REFMATRIX_H

#include "UT_PtrArray.h"
#include "UT_RefArray.h"

// A matrix of rows: each row a UT_RefArray of the element type, all
// resized to one column count. Element (r, c) is entry c of row r.
template <typename T> class UT_RefMatrix
{
public:
    UT_RefMatrix() = default;
    ~UT_RefMatrix() { setSize(0, 0); }
    UT_RefMatrix(const UT_RefMatrix &) = delete;
    UT_RefMatrix &operator=(const UT_RefMatrix &) = delete;

    int getRows() const { return int(myRows.entries()); }
    int getCols() const { return myCols; }

    // Rows past the new count are deleted, missing ones made, and every
    // row resized to the column count.
    void setSize(int rows, int cols)
    {
        if (rows < 0)
            rows = 0;
        while (int(myRows.entries()) > rows)
        {
            delete myRows.last();
            myRows.removeAt(myRows.entries() - 1);
        }
        while (int(myRows.entries()) < rows)
            myRows.append(new UT_RefArray<T>());
        setCols(cols);
    }
    void setCols(int cols)
    {
        myCols = cols < 0 ? 0 : cols;
        for (unsigned r = 0; r < myRows.entries(); ++r)
            myRows(r)->entries(unsigned(myCols));
    }
    // A new row of the column count at the index (appended past the end).
    UT_RefArray<T> &insertRow(int index)
    {
        UT_RefArray<T> *row = new UT_RefArray<T>();
        row->entries(unsigned(myCols));
        if (index < 0 || unsigned(index) >= myRows.entries())
            myRows.append(row);
        else
            myRows.insert(row, unsigned(index));
        return *row;
    }
    // Row r; rows up to it are made when missing.
    UT_RefArray<T> &getRow(int r)
    {
        while (int(myRows.entries()) <= r)
        {
            UT_RefArray<T> *row = new UT_RefArray<T>();
            row->entries(unsigned(myCols));
            myRows.append(row);
        }
        return *myRows(unsigned(r));
    }
    const UT_RefArray<T> &getRow(int r) const { return *myRows(unsigned(r)); }

    T &operator()(int r, int c) { return (*myRows(unsigned(r)))(unsigned(c)); }
    const T &operator()(int r, int c) const { return (*myRows(unsigned(r)))(unsigned(c)); }

private:
    UT_PtrArray<UT_RefArray<T> *> myRows;
    int myCols = 0;
};

#endif
