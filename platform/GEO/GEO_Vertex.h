/*
 * Holds two plain pointers, one to a point and one to attribute bytes, and frees neither, so a
 * copy of a vertex refers to the same record.
 */
#ifndef GEO_VERTEX_H
#define GEO_VERTEX_H

#include "SYS_Types.h"
#include <cstring>

class GEO_Point;

// A primitive's reference to a point, with its own attribute record.
class GEO_Vertex
{
public:
    GEO_Vertex() : myPt(nullptr), myData(nullptr) {}
    GEO_Vertex(GEO_Point *pt, char *data) : myPt(pt), myData(data) {}

    GEO_Point *getPt() const { return myPt; }
    void setPt(GEO_Point *pt) { myPt = pt; }

    void *getAttribData() { return myData; }
    const void *getAttribData() const { return myData; }
    template <typename T> T *castAttribData(int offset)
    {
        // The offset counts bytes and is added unchecked, so the vertex must have a record.
        return reinterpret_cast<T *>(myData + offset);
    }
    template <typename T> const T *castAttribData(int offset) const
    {
        return reinterpret_cast<const T *>(myData + offset);
    }
    // Copies size bytes of another vertex's record (same layout).
    void copyAttributeData(const GEO_Vertex &src, int size)
    {
        // Nothing is copied when either record is missing or both are the same one, since memcpy
        // must not overlap.
        if (myData && src.myData && size > 0 && myData != src.myData)
            std::memcpy(myData, src.myData, size_t(size));
    }

private:
    friend class GEO_Primitive;
    friend class GB_Detail;
    GEO_Point *myPt;
    char *myData;
};

#endif
