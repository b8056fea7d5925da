#ifndef WIRELINALG_H
#define WIRELINALG_H

// Dense views of the wire equation's sparse matrices and vectors, through
// Eigen, for comparisons in tests.

#include "UT_SparseMatrix.h"
#include "UT_Vector.h"

#include <Eigen/Dense>

inline Eigen::MatrixXd
wireDense(const UT_SparseMatrix &m)
{
    const int n = m.getNumRows(), c = m.getNumCols();
    Eigen::MatrixXd out(n, c);
    UT_Vector e(0, c - 1), col(0, n - 1);
    for (int j = 0; j < c; ++j)
    {
        e.zero();
        e(j) = 1.0;
        m.multVec(e, col);
        for (int i = 0; i < n; ++i)
            out(i, j) = col(i);
    }
    return out;
}

inline Eigen::VectorXd
wireDense(const UT_Vector &v)
{
    Eigen::VectorXd out(v.length());
    for (int i = 0; i < v.length(); ++i)
        out(i) = v(v.getNL() + i);
    return out;
}

#endif
