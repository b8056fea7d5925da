#ifndef UT_VECTOR_H
#define UT_VECTOR_H

#include "SYS_Types.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

// Dense vector of doubles over an inclusive index range [nl, nh].  The range
// is the caller's: the simulation uses 0-based (0 .. n-1) and 1-based (1 .. 6)
// vectors alike.  Operations between two vectors work over this vector's
// range, reading the other at the same indices, so the ranges must match.
//
// A vector either owns its entries or is a view (subvector) of another's.
class UT_Vector
{
public:
    UT_Vector() = default;
    UT_Vector(int nl, int nh) { init(nl, nh); }
    UT_Vector(const UT_Vector &v);
    UT_Vector(UT_Vector &&v) noexcept;
    ~UT_Vector();

    // With equal lengths the values are copied into the existing storage
    // (through a view, into the viewed vector) and the range becomes v's;
    // otherwise this becomes an owned copy of v.
    UT_Vector &operator=(const UT_Vector &v);
    UT_Vector &operator=(UT_Vector &&v) noexcept;

    // Sets the index range to [nl, nh].  Storage of the same length is kept
    // with its values; new storage reads 0.  A view becomes an owned vector.
    void init(int nl, int nh);

    // Makes this a view of v's entries nl .. nh, renumbered from 0.  Writes
    // through the view reach v; v must outlive the view and keep its storage.
    void subvector(const UT_Vector &v, int nl, int nh);

    int getNL() const { return myNL; }
    int getNH() const { return myNH; }
    int length() const { return myNH - myNL + 1; }

    fpreal64 &operator()(int i) { return myData[i - myNL]; }
    fpreal64 operator()(int i) const { return myData[i - myNL]; }

    void zero();
    // Zeroes entries nl .. nh (clipped to the range).
    void zero(int nl, int nh);

    fpreal64 dot(const UT_Vector &v) const;
    // 0: largest magnitude, 1: sum of magnitudes, 2 (or anything else):
    // Euclidean length.
    fpreal64 norm(int type = 2) const;

    UT_Vector &operator+=(const UT_Vector &v);
    UT_Vector &operator-=(const UT_Vector &v);
    UT_Vector &operator*=(fpreal64 s);

    // this += s * w, over the whole range on the calling thread.
    void addScaledVec(fpreal64 s, const UT_Vector &w);
    // this += s * w over the job's contiguous share of the range.
    void addScaledVecPartial(fpreal64 s, const UT_Vector &w,
                             const UT_JobInfo &info);
    // Job adapter: (s, w) packed for the threaded runner; returns 0.
    UT_INVOKE_PARTIAL(addScaledVec, std::tuple<fpreal64, const UT_Vector &>)

private:
    void release();

    fpreal64 *myData = nullptr;
    int myNL = 0;
    int myNH = -1;
    bool myOwned = true;

    friend class UT_Matrix;
    friend class UT_MatrixSolver;
    friend class UT_SparseMatrix;
    friend class UT_MatrixIterSolver;
};

#endif
