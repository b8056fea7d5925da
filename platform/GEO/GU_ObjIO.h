#ifndef GU_OBJIO_H
#define GU_OBJIO_H

#include "SYS_Types.h"

#include <iosfwd>
#include <string>
#include <vector>

class GB_Group;
class GEO_Detail;
class GU_Detail;
class UT_IStream;

// Polygon meshes in the OBJ text form.
//
// Import reads "v x y z [w]" as points ("v x y z r g b": a point with the
// colour r g b in the point attribute "Cd", added when a point has one;
// the others keep its default of white), "vt u [v [w]]" and "vn x y z" into
// the vertex attributes "uv" (3 floats) and "N" (3-float vector), which are
// added only when a face uses them, "f" as closed and "l" as open polygons
// (vertex forms p, p/t, p//n and p/t/n; negative numbers count back from the
// last element read), and "g name..." as the primitive groups of the faces
// that follow ("g" alone: none).  Other statements are skipped.
//
// Export writes every point (with its colour when the point attribute "Cd"
// holds 3 floats, except a point whose w is not 1), then per polygon vertex
// its "vt" and "vn" from the vertex attributes "uv" and "N" (else the point
// attributes of those names), and the polygons as "f" or "l" after a "g"
// line whenever their set of primitive groups changes.  Particles, vertices
// without a point and group names with white space are left out, and so
// are polygons without a vertex on a point.
class GU_ObjIO
{
public:
    // False when the stream failed.
    static bool save(const GEO_Detail &gdp, std::ostream &os);
    // On success the detail holds the mesh; on bad input (a malformed
    // number or an index outside what was read) it is unchanged, an error
    // record is added and false is returned.
    static bool load(GU_Detail &gdp, UT_IStream &is);

private:
    GU_ObjIO() = default;
    // One line without its newline.
    bool parseLine(GU_Detail &gdp, const char *s, const char *end);
    bool parsePoint(GU_Detail &gdp, const char *s, const char *end);
    bool parseFace(GU_Detail &gdp, const char *s, const char *end, bool closed);
    void setGroups(const char *s, const char *end);
    // The vertex attribute offsets the faces need, after adding them.
    void addVertexAttribs(GU_Detail &gdp, bool uv, bool n);

    struct Ref
    {
        int64 myPt, myUV, myN;
    };

    std::vector<float> myUVs;     // 3 per "vt"
    std::vector<float> myNormals; // 3 per "vn"
    std::vector<std::string> myGroups;
    // The groups of myGroups, found or made at the first face after "g".
    std::vector<GB_Group *> myFaceGroups;
    bool myFaceGroupsMade = true;
    std::vector<Ref> myRefs;
    int myUVOffset = -1;
    int myNOffset = -1;
    int myCdOffset = -1;
};

#endif
