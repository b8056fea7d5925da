#ifndef GEO_PRIMBBOX_H
#define GEO_PRIMBBOX_H

class GEO_Detail;
class GEO_Primitive;
class UT_BoundingBox;
class UT_BoundingSphere;

// Boxes that hold the primitives' shapes, not only their points: a circle,
// sphere, tube, metaball or volume (one vertex, the centre, and a 3x3
// transform of the unit shape) adds the centre moved by its transform over
// the cube [-1, 1]^3.  Faces, meshes and spline hulls hold their shape
// within their points.
class GEO_PrimBBox
{
public:
    // Enlarges the box by the primitive.
    static void enlarge(const GEO_Primitive &prim, UT_BoundingBox &box);
    // Enlarges the sphere by the primitive: its points, or for the shapes
    // above the corners of their transformed cube.
    static void enlargeSphere(const GEO_Primitive &prim, UT_BoundingSphere &sphere);
    // The box of every primitive of the detail; false, with the box left
    // empty, when there is none with a vertex.
    static bool detailBBox(const GEO_Detail &gdp, UT_BoundingBox *box);
};

#endif
