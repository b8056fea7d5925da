#ifndef GEO_ATTRIBUTEHANDLELIST_H
#define GEO_ATTRIBUTEHANDLELIST_H

#include "GEO_AttributeHandle.h"
#include "GEO_AttributeOwner.h"
#include <vector>

class GEO_Detail;
class GEO_Point;
class GEO_Primitive;
class GEO_Vertex;

// Handles on several attributes of one class of one detail, moved to an
// element together.
class GEO_AttributeHandleList
{
public:
    GEO_AttributeHandleList() : myDetail(nullptr) {}

    // Binds to a detail, emptying the list.
    void bindDetail(GEO_Detail *gdp);
    GEO_Detail *getDetail() const { return myDetail; }

    // Adds a handle on the named attribute of the class; false, adding
    // nothing, when there is no such attribute or it is listed already.
    bool appendAttribute(GEO_AttributeOwner owner, const char *name);
    void clear() { myHandles.clear(); }

    int entries() const { return int(myHandles.size()); }
    GEO_AttributeHandle *operator[](int i) { return &myHandles[size_t(i)]; }
    GEO_AttributeHandle *operator()(int i) { return &myHandles[size_t(i)]; }

    void setElement(const GEO_Point *pt);
    void setElement(const GEO_Primitive *prim);
    void setElement(const GEO_Vertex *vtx);

private:
    GEO_Detail *myDetail;
    std::vector<GEO_AttributeHandle> myHandles;
};

#endif
