#ifndef GEO_FACE_H
#define GEO_FACE_H

#include "GEO_Primitive.h"

// A primitive whose vertices form an ordered, open or closed, chain.
class GEO_Face : public GEO_Primitive
{
public:
    bool isClosed() const { return myClosed; }
    void close() { myClosed = true; }
    void open() { myClosed = false; }

    // Returns the new vertex's index.
    int appendVertex(GEO_Point *pt);
    int insertVertex(GEO_Point *pt, int where);
    void deleteVertex(int i) { deleteVertexRecord(i); }
    void reverse() override;

    // Newell normal of the chain, of unit length.
    UT_Vector3 computeNormal() const override;
    // Area of a closed face (0 for an open one).
    fpreal32 calcArea() const override;
    // u runs along the chain: over n - 1 edges when open, n when closed.
    int evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v = 0) const override;
    // Position (deriv 0) or first derivative by u (deriv 1, w 0) at u in
    // the unit domain; 0 on success, -1 without vertices.
    virtual int evaluate(fpreal32 u, UT_Vector4 &pos, int deriv = 0) const;

protected:
    explicit GEO_Face(GEO_Detail *parent) : GEO_Primitive(parent), myClosed(true) {}
    void copyTypeData(const GEO_Primitive &src) override;
    // Unnormalised Newell sum: twice the area along the normal.
    UT_Vector3 newellSum() const;

private:
    bool myClosed;
};

#endif
