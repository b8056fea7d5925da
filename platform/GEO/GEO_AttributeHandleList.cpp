/*
 * Keeps a set of attribute handles and moves them to an element in one call. A detail must be
 * bound first, as appendAttribute fails without one, and binding again drops the handles taken
 * from the former detail.
 */
#include "GEO_AttributeHandleList.h"

#include "GB_Attribute.h"
#include "GEO_Detail.h"

void
GEO_AttributeHandleList::bindDetail(GEO_Detail *gdp)
{
    myDetail = gdp;
    myHandles.clear();
}

bool
GEO_AttributeHandleList::appendAttribute(GEO_AttributeOwner owner, const char *name)
{
    if (!myDetail)
        return false;
    GEO_AttributeHandle h;
    switch (owner)
    {
    case GEO_POINT_DICT:
        h = myDetail->getPointAttribute(name);
        break;
    case GEO_PRIMITIVE_DICT:
        h = myDetail->getPrimAttribute(name);
        break;
    case GEO_VERTEX_DICT:
        h = myDetail->getVertexAttribute(name);
        break;
    case GEO_DETAIL_DICT:
        h = myDetail->getDetailAttribute(name);
        break;
    }
    if (!h.isAttributeValid())
        return false;
    // Duplicates are recognised by attribute object, not by name.
    for (const GEO_AttributeHandle &o : myHandles)
        if (o.getAttribute() == h.getAttribute())
            return false;
    // A detail attribute has just one element and the setElement calls here cannot select it, so
    // its handle is aimed now.
    if (owner == GEO_DETAIL_DICT)
        h.setDetailElement();
    myHandles.push_back(h);
    return true;
}

void
GEO_AttributeHandleList::setElement(const GEO_Point *pt)
{
    // Handles of another class are not left on their old element: the call nulls their data.
    for (GEO_AttributeHandle &h : myHandles)
        h.setElement(pt);
}

void
GEO_AttributeHandleList::setElement(const GEO_Primitive *prim)
{
    for (GEO_AttributeHandle &h : myHandles)
        h.setElement(prim);
}

void
GEO_AttributeHandleList::setElement(const GEO_Vertex *vtx)
{
    for (GEO_AttributeHandle &h : myHandles)
        h.setElement(vtx);
}
