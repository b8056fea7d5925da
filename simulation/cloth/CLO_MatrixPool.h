#ifndef CLO_MATRIXPOOL_H
#define CLO_MATRIXPOOL_H

// Hands out matrices on one pattern and takes them back for reuse.

#include "SYS_Types.h"

#include <deque>

class CLO_Matrix;
class CLO_MatrixPattern;

class CLO_MatrixPool
{
public:
    // An empty pool without a pattern; destroy frees every idle matrix.
    CLO_MatrixPool();
    virtual ~CLO_MatrixPool();

    // Forgets the old pattern (freeing the idle matrices) and keeps this one.
    void initialize(const CLO_MatrixPattern *pattern);
    void destroy();

    // A matrix on the pattern (block contents not set), null without one.
    CLO_Matrix *request();
    // Takes back a matrix of this pool's pattern; any other is deleted.
    void release(CLO_Matrix *matrix);

    // The pattern, how many matrices are lent out and idle, and the idle ones' memory (bytes).
    const CLO_MatrixPattern *getPattern() const { return myPattern; }
    int getNumOutstanding() const { return myOutstanding; }
    int getNumFree() const { return (int)myFree.size(); }
    int64 getMemoryUsage() const;

private:
    CLO_MatrixPool(const CLO_MatrixPool &) = delete;
    CLO_MatrixPool &operator=(const CLO_MatrixPool &) = delete;

    const CLO_MatrixPattern *myPattern;
    std::deque<CLO_Matrix *> myFree;
    int myOutstanding;
};

#endif
