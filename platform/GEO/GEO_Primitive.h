#ifndef GEO_PRIMITIVE_H
#define GEO_PRIMITIVE_H

#include "GB_Element.h"
#include "GEO_Vertex.h"
#include "GEO_VertexArray.h"
#include "SYS_Types.h"
#include "UT_VectorTypes.h"
#include <vector>

class GEO_Detail;
class GEO_Point;

// Base of the primitives of a detail: a typed, numbered element that owns an
// ordered list of vertices.  Made only by its detail.
class GEO_Primitive : public GB_Element
{
public:
    virtual ~GEO_Primitive();

    // The primitive type id (GEO_PrimTypeCompat.h).
    virtual unsigned getPrimitiveId() const = 0;
    GEO_Detail *getParent() const { return myParent; }

    virtual int getVertexCount() const { return int(myVertices.size()); }
    int getNumVertices() const { return getVertexCount(); }
    virtual GEO_Vertex &getVertex(int i) { return myVertices[size_t(i)]; }
    virtual const GEO_Vertex &getVertex(int i) const { return myVertices[size_t(i)]; }

    // Mean position of the vertices' points; (0, 0, 0) without vertices.
    virtual UT_Vector3 getBaryCenter() const;
    // Unit normal; (0, 0, 0) when there is none.
    virtual UT_Vector3 computeNormal() const;
    virtual fpreal32 calcArea() const;
    // Position at the parameters (u, v) in [0, 1]; 0 on success, -1 when the
    // primitive has no vertices.
    virtual int evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v = 0) const;
    // Position inside the primitive; faces read (u, v) as surface
    // coordinates, other primitives as evaluatePoint does.
    virtual int evaluateInteriorPoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const;

    // Reverses the direction of the primitive (its vertex order); nothing
    // for kinds without one.
    virtual void reverse() {}

    // Room for n vertices without reallocating.
    void reserveVertices(int n)
    {
        if (n > 0)
            myVertices.reserve(size_t(n));
    }

    // Copies the primitive attribute record of a primitive of a detail with
    // the same primitive attribute layout.
    void copyAttributeData(const GEO_Primitive &src);

    virtual int64 getMemoryUsage() const;

protected:
    explicit GEO_Primitive(GEO_Detail *parent) : myParent(parent), myBlockSize(0) {}

    GEO_Vertex &appendVertexRecord(GEO_Point *pt);
    GEO_Vertex &insertVertexRecord(GEO_Point *pt, int where);
    void deleteVertexRecord(int i);
    // Copies the kind-specific state (closed flag...) of a primitive of the
    // same type; the vertices are copied by the detail.
    virtual void copyTypeData(const GEO_Primitive &src);

    GEO_VertexArray myVertices;

private:
    friend class GB_Detail;
    friend class GEO_Detail;
    friend class GU_GeometryIO;
    GEO_Detail *myParent;
    // Bytes of the detail's block it was made in; 0 when made by new.
    uint32 myBlockSize;
};

#endif
