#ifndef WIRE_SIMPLEDETAILREADER_H
#define WIRE_SIMPLEDETAILREADER_H

// A read-only view of a wire object for the colliders: read locks on its
// input and live geometry, its transform, the width and "nocollide"
// lookups and the live velocity attribute.

#include "UT_DMatrix4.h"
#include "WIRE_InputDetail.h"

class GU_Detail;
class GU_DetailHandleAutoReadLock;
class SIM_Object;

// Read-locks the geometry of the object's sub-data name when it is
// geometry data; otherwise leaves lock and geometry as they are.
void wireLockGeo(const SIM_Object &object, const char *name, GU_DetailHandleAutoReadLock *&lock,
                 const GU_Detail *&geometry);
// Gives a lock of wireLockGeo back; both end null.
void wireReleaseGeo(GU_DetailHandleAutoReadLock *&lock, const GU_Detail *&geometry);

// Read-only view of one wire object's geometry, held locked while it lives.
class WIRE_SimpleDetailReader
{
public:
    // Read-locks the wire object's input and live geometry for the reader's life (for collision
    // tests of other solvers).
    explicit WIRE_SimpleDetailReader(const SIM_Object &object);
    // Gives the read locks back.
    ~WIRE_SimpleDetailReader();
    // Not copyable: it holds the locks.
    WIRE_SimpleDetailReader(const WIRE_SimpleDetailReader &) = delete;
    WIRE_SimpleDetailReader &operator=(const WIRE_SimpleDetailReader &) = delete;

    // At a vertex: the width (diameter, m), and whether the wire takes no collisions there.
    fpreal32 getWidth(int prim, int vertex) const;
    bool getNoCollide(int prim, int vertex) const;

    // The input and live geometry (null when missing), the live one's transform to world space
    // and its velocity attribute (-1: none).
    const GU_Detail *getInputGeometry() const { return myInput; }
    const GU_Detail *getLiveGeometry() const { return myLive; }
    const UT_DMatrix4 &getTransform() const { return myTransform; }
    int getVelocityOffset() const { return myVelocityOffset; }

private:
    GU_DetailHandleAutoReadLock *myInputLock;
    GU_DetailHandleAutoReadLock *myLiveLock;
    UT_DMatrix4 myTransform;
    const GU_Detail *myInput;
    const GU_Detail *myLive;
    WIRE_InputDetail::ScalableValue myWidth;
    WIRE_InputDetail::AttribLookup myNoCollide;
    int myVelocityOffset;
};

#endif
