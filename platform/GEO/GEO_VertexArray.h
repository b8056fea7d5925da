#ifndef GEO_VERTEXARRAY_H
#define GEO_VERTEXARRAY_H

#include "GEO_Vertex.h"
#include "SYS_Types.h"
#include <cstddef>
#include <cstring>
#include <type_traits>

// The vertices of one primitive, in order.  Up to four live inside the
// array itself, so triangles, quadrilaterals and one-vertex primitives need
// no allocation of their own; longer lists go to the heap.  Growing moves
// the vertices (references to them do not survive it).
class GEO_VertexArray
{
public:
    GEO_VertexArray() : myData(myInline), mySize(0), myCapacity(theInline) {}
    ~GEO_VertexArray()
    {
        if (myData != myInline)
            delete[] myData;
    }
    GEO_VertexArray(const GEO_VertexArray &) = delete;
    GEO_VertexArray &operator=(const GEO_VertexArray &) = delete;

    size_t size() const { return mySize; }
    bool empty() const { return mySize == 0; }
    size_t capacity() const { return myCapacity; }
    // Bytes held on the heap (none while the vertices fit inside).
    size_t heapBytes() const
    {
        return myData == myInline ? 0 : size_t(myCapacity) * sizeof(GEO_Vertex);
    }

    GEO_Vertex &operator[](size_t i) { return myData[i]; }
    const GEO_Vertex &operator[](size_t i) const { return myData[i]; }
    GEO_Vertex *begin() { return myData; }
    GEO_Vertex *end() { return myData + mySize; }
    const GEO_Vertex *begin() const { return myData; }
    const GEO_Vertex *end() const { return myData + mySize; }
    GEO_Vertex &back() { return myData[mySize - 1]; }

    void reserve(size_t n)
    {
        if (n > myCapacity)
            grow(n);
    }
    GEO_Vertex &emplace_back(GEO_Point *pt, char *data)
    {
        if (mySize == myCapacity)
            grow(size_t(myCapacity) * 2);
        GEO_Vertex &v = myData[mySize++];
        v = GEO_Vertex(pt, data);
        return v;
    }
    // Inserts before index where (at most size()).
    GEO_Vertex &insert(size_t where, const GEO_Vertex &vtx)
    {
        if (mySize == myCapacity)
            grow(size_t(myCapacity) * 2);
        std::memmove(static_cast<void *>(myData + where + 1), myData + where,
                     (mySize - where) * sizeof(GEO_Vertex));
        ++mySize;
        myData[where] = vtx;
        return myData[where];
    }
    void erase(size_t i)
    {
        std::memmove(static_cast<void *>(myData + i), myData + i + 1,
                     (mySize - i - 1) * sizeof(GEO_Vertex));
        --mySize;
    }
    // Shrinks to n, or grows with vertices on no point and without records.
    void resize(size_t n)
    {
        reserve(n);
        for (size_t i = mySize; i < n; ++i)
            myData[i] = GEO_Vertex();
        mySize = uint32(n);
    }
    // Keeps the memory.
    void clear() { mySize = 0; }

private:
    static_assert(std::is_trivially_copyable<GEO_Vertex>::value, "vertices move as bytes");
    enum
    {
        theInline = 4
    };
    void grow(size_t n);

    GEO_Vertex *myData;
    uint32 mySize;
    uint32 myCapacity;
    GEO_Vertex myInline[theInline];
};

#endif
