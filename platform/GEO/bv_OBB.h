#ifndef BV_OBB_H
#define BV_OBB_H

#include "UT_Matrix4.h"
#include "UT_Vector3.h"

// The volumes of the bounding-volume trees.  Each offers:
//   fit(points, n, pad)          a volume over the points, grown by pad
//   fitNode(leaves, n, points, npoints, frame)
//                                a volume over n leaf volumes (their
//                                points given for the frame), in the
//                                frame of *frame when it is given
//   place(q0, q1)                the volume over this one's corners mapped
//                                by q0 and by q1 (row vectors); a box under
//                                one rigid (uniformly scaled) placement is
//                                carried exactly
//   overlap(a, b, tol)           true unless a separating plane leaves
//                                more than tol between them
//   corners(c[8])                the corners of a box holding the volume
//   size()                       a measure of how large it is
//   NFLOATS, toFloats, fromFloats  the stored form

// Oriented box: centre, three orthonormal axes (rows) and half extents.
class bv_OBB
{
public:
    // Inner volumes are refitted over their leaves' corners (fitFrame),
    // not merged from their children.
    enum { NFLOATS = 15, MERGES = 0 };
    UT_Vector3 myCenter;
    UT_Vector3 myAxis[3];
    UT_Vector3 myExtent;

    bv_OBB();
    static bv_OBB fit(const UT_Vector3 *pts, int n, fpreal32 pad);
    static bv_OBB fitNode(const bv_OBB *leaves, int n, const UT_Vector3 *pts, int npts,
                          const bv_OBB *frame);
    // A volume in the frame of *frame over the given corners of leaf
    // volumes (fitNode with a frame, the corners worked out already).
    static bv_OBB fitFrame(const UT_Vector3 *corners, int n, const bv_OBB &frame);
    bool isEmpty() const { return myExtent.x() < 0; }
    bv_OBB place(const UT_DMatrix4 &q0, const UT_DMatrix4 &q1) const;
    static bool overlap(const bv_OBB &a, const bv_OBB &b, fpreal32 tol);
    void corners(UT_Vector3 c[8]) const;
    fpreal32 size() const { return myExtent.x() + myExtent.y() + myExtent.z(); }
    void toFloats(fpreal32 *f) const;
    bool fromFloats(const fpreal32 *f);

private:
    // Principal axes of the points (the identity for fewer than three).
    void fitAxes(const UT_Vector3 *pts, int n);
    // Extents of the points along the axes (already set), centre moved.
    void fitExtents(const UT_Vector3 *pts, int n, fpreal32 pad);
};

#endif
