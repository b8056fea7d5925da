#ifndef WIRE_INPUTDETAIL_H
#define WIRE_INPUTDETAIL_H

// The rest state of a wire object, read once from its input geometry: per
// vertex the rest length of the segment that starts there and the rest
// rotations tying each segment to its end points' orientations, per point
// the mass, and the scalable values (width, density, spring constants),
// each a parameter times an optional float attribute of the same name.

#include "UT_DMatrix4.h"
#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_Quaternion.h"

class GEO_Primitive;
class GU_Detail;
class SIM_Object;

// The rotation halfway between a and b.
UT_Quaternion wireGetHalfRotation(const UT_Quaternion &a, const UT_Quaternion &b);

// Rest state of one wire object, built once per substep from its "InputGeometry".
class WIRE_InputDetail
{
public:
    // Attribute classes of a scalable value, in lookup order vertex, point,
    // primitive, detail.
    enum
    {
        CLASS_POINT = 0,
        CLASS_VERTEX = 1,
        CLASS_PRIMITIVE = 2,
        CLASS_DETAIL = 3
    };
    // A one-component attribute found by class, or class -1 and offset -1.
    struct AttribLookup
    {
        // The attribute's class (CLASS_*) and byte offset.
        int myClass = -1;
        int myOffset = -1;
    };
    // An option value scaled by a float attribute of the same name when the geometry has one.
    struct ScalableValue
    {
        // A value given by the option myBase and scaled by the attribute when there is one.
        AttribLookup myAttrib;
        fpreal32 myBase = 0;
    };

    // Reads the wire's rest shape, widths, densities, stiffnesses and masses from the input
    // geometry and the object's physical parameters.
    WIRE_InputDetail(const SIM_Object &object, const GU_Detail *input);

    // At a vertex of a wire: the width (diameter, m) and the density (kg/m^3).
    fpreal32 getWidth(int prim, int vertex) const { return scaled(myWidth, prim, vertex); }
    fpreal32 getDensity(int prim, int vertex) const { return scaled(myDensity, prim, vertex); }
    // The segment's stiffness and damping: linear (N/m, N s/m) and angular (N m/rad, N m
    // s/rad); divided by the rest length when the constants are per unit length.
    fpreal32 getLinearSpringConstant(int prim, int vertex) const;
    fpreal32 getLinearDampingConstant(int prim, int vertex) const;
    fpreal32 getAngularSpringConstant(int prim, int vertex) const;
    fpreal32 getAngularDampingConstant(int prim, int vertex) const;

    // The rest geometry and its transform.
    const GU_Detail *getInputGeometry() const { return myInput; }
    const UT_DMatrix4 &getInputTransform() const { return myInputTransform; }
    // The segment's rest length (m) and the rest rotations at its two ends.
    fpreal32 getRestLength(int prim, int vertex) const
    {
        return myRestLengths(unsigned(myRestLengthStart(unsigned(prim)) + vertex));
    }
    // The rest rotation from the segment's frame to its first end point's orientation.
    UT_Quaternion getEndARotation(int prim, int vertex) const
    {
        return rotation(myEndARotations, unsigned(myEndAStart(unsigned(prim)) + 4 * vertex));
    }
    // The rest rotation from the segment's frame to its second end point's orientation.
    UT_Quaternion getEndBRotation(int prim, int vertex) const
    {
        return rotation(myEndBRotations, unsigned(myEndBStart(unsigned(prim)) + 4 * vertex));
    }
    // A point's mass (kg): its "mass", else the segments' volume times density spread over
    // their ends.
    fpreal32 getMass(int point) const { return myMasses(unsigned(point)); }
    // The input's external force (N) and torque (N m) attributes (-1: none).
    int getFExternalOffset() const { return myFExternalOffset; }
    int getTExternalOffset() const { return myTExternalOffset; }

    // The attribute of that name, size (bytes) and type on gdp, looked up
    // on vertices, points, primitives and the detail in that order.
    static AttribLookup findAttribute(const GU_Detail *gdp, const char *name, int size,
                                      int type);
    // The attribute's bytes for (primitive, vertex) by its class.
    static const void *attribData(const GU_Detail *gdp, const AttribLookup &a, int prim,
                                  int vertex);
    // The base value times the float attribute at (primitive, vertex).
    static fpreal32 scaledValue(const GU_Detail *gdp, const ScalableValue &v, int prim,
                                int vertex);

private:
    static UT_Quaternion rotation(const UT_FloatArray &a, unsigned i)
    {
        return UT_Quaternion(a(i), a(i + 1), a(i + 2), a(i + 3));
    }
    fpreal32 scaled(const ScalableValue &v, int prim, int vertex) const
    {
        return scaledValue(myInput, v, prim, vertex);
    }
    fpreal32 segmentConstant(const ScalableValue &v, int prim, int vertex) const;
    void computeMasses(bool computemass, fpreal32 totalmass);

    const GU_Detail *myInput;
    UT_DMatrix4 myInputTransform;
    UT_IntArray myEndBStart;
    UT_FloatArray myEndBRotations;
    UT_IntArray myEndAStart;
    UT_FloatArray myEndARotations;
    UT_IntArray myRestLengthStart;
    UT_FloatArray myRestLengths;
    UT_FloatArray myMasses;
    ScalableValue myWidth;
    ScalableValue myDensity;
    ScalableValue myKLinear;
    ScalableValue myDampLinear;
    ScalableValue myKAngular;
    ScalableValue myDampAngular;
    int myFExternalOffset;
    int myTExternalOffset;
    bool myAdjustForLength;
};

#endif
