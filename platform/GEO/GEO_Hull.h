#ifndef GEO_HULL_H
#define GEO_HULL_H

#include "GEO_Primitive.h"

// How a hull's cells are shown or converted to polygons.
enum GEO_SurfaceType
{
    GEO_PATCH_ROWS = 0,
    GEO_PATCH_COLS = 1,
    GEO_PATCH_ROWCOL = 2,
    GEO_PATCH_TRIANGLE = 3,
    GEO_PATCH_QUADS = 4,
    GEO_PATCH_ALTTRIANGLE = 5,
    GEO_PATCH_REVTRIANGLE = 6
};

// A primitive whose vertices form a grid of rows x columns, vertex (r, c) at
// index r * columns + c.  Wrapped in u, every row closes (its last vertex
// joins its first); wrapped in v, the last row joins the first.
class GEO_Hull : public GEO_Primitive
{
public:
    int getNumRows() const { return myRows; }
    int getNumCols() const { return myCols; }
    bool isWrappedU() const { return myWrapU; }
    bool isWrappedV() const { return myWrapV; }
    void setWrapU(bool on) { myWrapU = on; }
    void setWrapV(bool on) { myWrapV = on; }
    GEO_SurfaceType getSurfaceType() const { return mySurfaceType; }
    void setSurfaceType(GEO_SurfaceType t) { mySurfaceType = t; }

    GEO_Vertex &getVertex(int r, int c) { return myVertices[size_t(r) * size_t(myCols) + size_t(c)]; }
    const GEO_Vertex &getVertex(int r, int c) const
    {
        return myVertices[size_t(r) * size_t(myCols) + size_t(c)];
    }
    using GEO_Primitive::getVertex;

    // Makes the grid rows x columns, every vertex without a point; false for
    // a negative size or more than 2^30 vertices.
    bool setSize(int rows, int cols);

    // Reverses every row.
    void reverse() override;

    // Mean of the grid cells' normals (Newell sums), of unit length.
    UT_Vector3 computeNormal() const override;
    // Sum of the areas of the grid cells.
    fpreal32 calcArea() const override;

protected:
    explicit GEO_Hull(GEO_Detail *parent);
    void copyTypeData(const GEO_Primitive &src) override;
    // Positions of the control grid.
    UT_Vector4 cv(int r, int c) const;

private:
    friend class GEO_Detail;
    friend class GU_GeometryIO;
    int myRows;
    int myCols;
    bool myWrapU;
    bool myWrapV;
    GEO_SurfaceType mySurfaceType;
};

#endif
