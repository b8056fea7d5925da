#ifndef RBD_SPHERETREEGEOMETRY_H
#define RBD_SPHERETREEGEOMETRY_H

// The geometry a sphere tree is built from, held read-locked while it
// lives: the parent's detail, or a private copy of it converted to
// polygons (and triangulated) when the tree's options ask for it and not
// every primitive is a polygon.

#include "GU_DetailHandle.h"
#include "UT_Matrix4.h"

class GEO_Point;
class GU_Detail;
class SIM_Geometry;
class SIM_Options;

class RBD_SphereTreeGeometry
{
public:
    // Reads "polyconvert", "triangulate" and "polylod" from the options;
    // disableName is the point attribute that takes points out.
    RBD_SphereTreeGeometry(const SIM_Geometry *geometry, const SIM_Options &options,
                           const char *disableName);
    // Lets go of the geometry's handle and the converted copy.
    ~RBD_SphereTreeGeometry();

    // Not copyable: it holds the geometry's handle and converted copy.
    RBD_SphereTreeGeometry(const RBD_SphereTreeGeometry &) = delete;
    // Not assignable either.
    RBD_SphereTreeGeometry &operator=(const RBD_SphereTreeGeometry &) = delete;

    // Null when the geometry data or its handle is null.
    const GU_Detail *getDetail() const { return myDetail; }
    // The geometry data's transform.
    const UT_DMatrix4 &getTransform() const { return myTransform; }
    // Whether the disable attribute takes the point out.
    bool isDisabled(const GEO_Point &point) const
    {
        return isDisabled(point, myIntOffset, myFloatOffset);
    }
    // The same test with the attribute offsets given (negative: absent).
    static bool isDisabled(const GEO_Point &point, int intOffset, int floatOffset);

private:
    GU_DetailHandle myHandle;
    const GU_Detail *myLocked;
    GU_Detail *myConverted;
    const GU_Detail *myDetail;
    UT_DMatrix4 myTransform;
    int myIntOffset;
    int myFloatOffset;
};

#endif
