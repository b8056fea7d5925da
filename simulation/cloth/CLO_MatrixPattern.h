#ifndef CLO_MATRIXPATTERN_H
#define CLO_MATRIXPATTERN_H

// The sparsity pattern shared by every block matrix of one cloth solve:
// per row (point) the columns it couples to, the diagonal first.  Owns
// the pool of matrices built on it.

#include "SIM_DataUtils.h"
#include "UT_IntArray.h"
#include "UT_RefArray.h"

#include <iosfwd>

class CLO_MatrixPool;
class UT_IStream;

class CLO_MatrixPattern : public SIM_Data
{
public:
    // Sets both counts; row i starts with column i where both allow.
    void initDiagonal(int rows, int columns);
    // Appends column to the row unless it is there.
    void addEntry(int row, int column);
    // The columns of row i (no bounds check), the diagonal first.
    const UT_IntArray &operator()(int i) const { return myRows(i); }
    // The number of rows (points) and of columns.
    int getNumRows() const { return myNumRows; }
    int getNumColumns() const { return myNumColumns; }
    // Equal when both counts and every row's columns, in order, are the same.
    bool operator==(const CLO_MatrixPattern &p) const;
    bool operator!=(const CLO_MatrixPattern &p) const { return !(*this == p); }

    // Readies the pool of matrices for this pattern (dropping the ones it held); the pool.
    void createPool();
    CLO_MatrixPool &getPool() const { return *myPool; }

    // The counts and rows alone, big-endian binary or as text.
    void savePattern(std::ostream &os, bool binary) const;
    // Reads what savePattern wrote (the stream's mode decides the form).
    // On any fault false, and the pattern is left as it was.
    bool loadPattern(UT_IStream &is);

protected:
    // Made by the data factory only.
    explicit CLO_MatrixPattern(const SIM_DataFactory *factory);
    ~CLO_MatrixPattern() override;

    // SIM_Data's hooks: empty (the pool emptied too), copy, the pattern saved and loaded, and
    // its size in bytes with the pool's.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_MatrixPattern)

    // The counts, the pool (owned) and each row's columns.
    int myNumRows;
    int myNumColumns;
    CLO_MatrixPool *myPool;
    UT_RefArray<UT_IntArray> myRows;
};

#endif
