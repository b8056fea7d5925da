/*
 * Aims a handle at one element's attribute block and moves quaternions and text through it. The
 * select calls set myData, or null it when the element is null or its class is not the handle's
 * owner; reads then give 0 or false and writes do nothing. The offset is added at each access, so
 * myData stays the start of the block.
 */
#include "GEO_AttributeHandle.h"

#include "GB_Attribute.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_Vertex.h"
#include "UT_Quaternion.h"
#include "UT_String.h"

#include <algorithm>

GEO_AttributeHandle::GEO_AttributeHandle(GEO_Detail *detail, int owner, GB_Attribute *attrib)
    : myDetail(detail), myAttrib(attrib), myData(nullptr), myOffset(attrib ? attrib->getOffset() : 0),
      mySize(attrib ? attrib->getSize() : 0), myType(attrib ? attrib->getType() : GB_ATTRIB_FLOAT),
      myOwner(owner)
{
}

void
GEO_AttributeHandle::setElement(const GEO_Point *pt)
{
    myData = (myAttrib && pt && myOwner == GEO_POINT_DICT)
                 ? static_cast<char *>(const_cast<void *>(pt->getAttribData()))
                 : nullptr;
}

void
GEO_AttributeHandle::setElement(const GEO_Primitive *prim)
{
    myData = (myAttrib && prim && myOwner == GEO_PRIMITIVE_DICT)
                 ? static_cast<char *>(const_cast<void *>(prim->getAttribData()))
                 : nullptr;
}

void
GEO_AttributeHandle::setElement(const GEO_Vertex *vtx)
{
    myData = (myAttrib && vtx && myOwner == GEO_VERTEX_DICT)
                 ? static_cast<char *>(const_cast<void *>(vtx->getAttribData()))
                 : nullptr;
}

void
GEO_AttributeHandle::setDetailElement()
{
    myData = (myAttrib && myDetail && myOwner == GEO_DETAIL_DICT)
                 ? static_cast<char *>(myDetail->getDetailAttribData())
                 : nullptr;
}

UT_Quaternion
GEO_AttributeHandle::getQ() const
{
    // Components past the attribute's size read 0, so a three-float attribute gives w = 0.
    return UT_Quaternion(getF(0), getF(1), getF(2), getF(3));
}

void
GEO_AttributeHandle::setQ(const UT_Quaternion &q)
{
    setF(q.x(), 0);
    setF(q.y(), 1);
    setF(q.z(), 2);
    setF(q.w(), 3);
}

bool
GEO_AttributeHandle::getString(UT_String &str) const
{
    if (!myData)
        return false;
    const char *p = myData + myOffset;
    if (myType == GB_ATTRIB_INDEX)
    {
        const char *s = myAttrib->getIndex(load<int32>(p));
        if (!s)
            return false;
        str.harden(s);
        return true;
    }
    if (myType == GB_ATTRIB_STRING)
    {
        // Text that fills the field has no terminator, so the search is bounded by mySize: 8
        // characters in 8 bytes give length 8.
        const int len = int(std::find(p, p + mySize, '\0') - p);
        str.harden(p, len);
        return true;
    }
    return false;
}

bool
GEO_AttributeHandle::setString(const char *str)
{
    if (!myData || !str)
        return false;
    char *p = myData + myOffset;
    if (myType == GB_ATTRIB_INDEX)
    {
        store<int32>(p, myAttrib->addIndex(str));
        return true;
    }
    if (myType == GB_ATTRIB_STRING)
    {
        // Full-size text is stored without a terminator, which getString allows for. Clearing the
        // rest removes what a longer value left behind: "ab" in 8 bytes copies 2 and zeroes 6.
        const size_t n = std::min(std::strlen(str), size_t(mySize));
        std::memcpy(p, str, n);
        std::memset(p + n, 0, size_t(mySize) - n);
        return true;
    }
    return false;
}
