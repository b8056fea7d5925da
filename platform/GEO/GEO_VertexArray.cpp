/*
 * Moves a vertex list to a larger heap block, freeing the old block unless it was inline.
 */
#include "GEO_VertexArray.h"

void
GEO_VertexArray::grow(size_t n)
{
    if (n <= myCapacity)
        return;
    GEO_Vertex *data = new GEO_Vertex[n];
    if (mySize)
        std::memcpy(static_cast<void *>(data), myData, size_t(mySize) * sizeof(GEO_Vertex));
    if (myData != myInline)
        delete[] myData;
    myData = data;
    myCapacity = uint32(n);
}
