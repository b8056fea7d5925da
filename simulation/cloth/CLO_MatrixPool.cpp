/*
 * Lends matrices and keeps returned ones in a queue: request takes from its front or makes a new
 * one, release puts back at its end. The pattern's address decides whether a returned matrix
 * belongs, so the pattern must outlive its use here.
 */
#include "CLO_MatrixPool.h"

#include "CLO_Matrix.h"

CLO_MatrixPool::CLO_MatrixPool() : myPattern(nullptr), myOutstanding(0) {}

CLO_MatrixPool::~CLO_MatrixPool()
{
    destroy();
}

void
CLO_MatrixPool::initialize(const CLO_MatrixPattern *pattern)
{
    if (myPattern)
        destroy();
    myPattern = pattern;
}

void
CLO_MatrixPool::destroy()
{
    // Matrices are queued only while a pattern is set, so without one there is nothing to free.
    if (!myPattern)
        return;
    myPattern = nullptr;
    for (CLO_Matrix *m : myFree)
        delete m;
    myFree.clear();
}

CLO_Matrix *
CLO_MatrixPool::request()
{
    if (!myPattern)
        return nullptr;
    CLO_Matrix *m;
    if (!myFree.empty())
    {
        m = myFree.front();
        myFree.pop_front();
    }
    else
    {
        m = new CLO_Matrix;
        m->initialize(myPattern);
    }
    ++myOutstanding;
    return m;
}

void
CLO_MatrixPool::release(CLO_Matrix *matrix)
{
    if (!matrix)
        return;
    if (myPattern && matrix->getPattern() == myPattern)
    {
        myFree.push_back(matrix);
        --myOutstanding;
    }
    else
        delete matrix;
}

int64
CLO_MatrixPool::getMemoryUsage() const
{
    int64 s = (int64)sizeof(*this);
    for (const CLO_Matrix *m : myFree)
        s += m->getMemoryUsage();
    return s;
}
