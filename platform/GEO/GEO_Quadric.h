#ifndef GEO_QUADRIC_H
#define GEO_QUADRIC_H

#include "GEO_Primitive.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"

// A primitive placed by one centre vertex and a local 3x3 transform: the
// local shape, mapped as a row vector through the transform, is moved to the
// centre point.  Spheres, tubes, circles, metaballs and volumes.
class GEO_Quadric : public GEO_Primitive
{
public:
    const UT_Matrix3 &getTransform() const { return myXform; }
    void setTransform(const UT_Matrix3 &m) { myXform = m; }
    // The 3x3 transform in the upper rows, the centre as the translation.
    void getTransform4(UT_Matrix4 &m) const;
    UT_Matrix4 getTransform4() const
    {
        UT_Matrix4 m;
        getTransform4(m);
        return m;
    }
    // Takes the 3x3 part as the transform and moves the centre point to the
    // translation (when there is a centre point).
    void setTransform4(const UT_Matrix4 &m);
    // For builders: the 3x3 part as the transform, centred on the point when
    // given, else on a new point of the detail at the translation.
    void setTransform4(const UT_Matrix4 &m, GEO_Point *center);

    // Sets the point of the centre vertex, making the vertex when missing.
    GEO_Vertex &setCenterPoint(GEO_Point *pt);

    // Position of the centre point ((0, 0, 0) without one).
    UT_Vector3 getCenter() const;
    UT_Vector3 getBaryCenter() const override { return getCenter(); }

    // A local position (before the transform) in the detail's space, and back.
    UT_Vector3 localToWorld(const UT_Vector3 &p) const;
    // False when the transform cannot be inverted.
    bool worldToLocal(const UT_Vector3 &p, UT_Vector3 &local) const;

    // Local surface position and its unnormalised normal at (u, v) in
    // [0, 1]^2; the base is the point itself.
    virtual UT_Vector3 localSurface(fpreal32 u, fpreal32 v) const;
    int evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v = 0) const override;

protected:
    explicit GEO_Quadric(GEO_Detail *parent);
    void copyTypeData(const GEO_Primitive &src) override;
    // Area in the detail's space of localSurface() tessellated into nu x nv
    // quads (two triangles each).
    double surfaceArea(int nu, int nv) const;

private:
    UT_Matrix3 myXform;
};

#endif
