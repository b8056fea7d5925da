#ifndef GEO_ATTRIBUTEHANDLE_H
#define GEO_ATTRIBUTEHANDLE_H

#include "GB_AttribType.h"
#include "SYS_Types.h"
#include "UT_Vector3.h"
#include <cstring>

class GB_Attribute;
class GEO_Detail;
class GEO_Point;
class GEO_Primitive;
class GEO_Vertex;
class UT_Quaternion;
class UT_String;

// Reads and writes one attribute of one element at a time.  Made by
// GEO_Detail::getPointAttribute and its siblings; invalid when the attribute
// is missing.  Select the element with setElement (or setDetailElement for a
// detail attribute), then read or write by component.  Numeric reads convert
// between float and int storage.  A handle keeps the attribute's offset:
// make a new one after attributes of the same class are added or removed.
class GEO_AttributeHandle
{
public:
    GEO_AttributeHandle()
        : myDetail(nullptr), myAttrib(nullptr), myData(nullptr), myOffset(0), mySize(0),
          myType(GB_ATTRIB_FLOAT), myOwner(-1)
    {
    }

    bool isAttributeValid() const { return myAttrib != nullptr; }
    const GB_Attribute *getAttribute() const { return myAttrib; }
    int getOffset() const { return myOffset; }
    int getSize() const { return mySize; }
    GB_AttribType getType() const { return myType; }
    // Number of 4-byte components.
    int entries() const { return mySize / 4; }
    bool isFloatOrVectorAttribute() const
    {
        return myAttrib && (myType == GB_ATTRIB_FLOAT || myType == GB_ATTRIB_VECTOR);
    }

    void setElement(const GEO_Point *pt);
    void setElement(const GEO_Primitive *prim);
    void setElement(const GEO_Vertex *vtx);
    void setDetailElement();

    fpreal32 getF(int comp = 0) const
    {
        const char *p = componentPtr(comp);
        if (!p)
            return 0;
        if (myType == GB_ATTRIB_INT || myType == GB_ATTRIB_INDEX)
            return fpreal32(load<int32>(p));
        return load<fpreal32>(p);
    }
    int32 getI(int comp = 0) const
    {
        const char *p = componentPtr(comp);
        if (!p)
            return 0;
        if (myType == GB_ATTRIB_FLOAT || myType == GB_ATTRIB_VECTOR)
            return int32(load<fpreal32>(p));
        return load<int32>(p);
    }
    // Components comp .. comp + 2; missing ones read 0.
    UT_Vector3 getV3(int comp = 0) const
    {
        return UT_Vector3(getF(comp), getF(comp + 1), getF(comp + 2));
    }
    // Components 0 .. 3 as (x, y, z, w).
    UT_Quaternion getQ() const;
    // The text of a string or index attribute; false for other kinds or a
    // bad index.
    bool getString(UT_String &str) const;

    void setF(fpreal32 v, int comp = 0)
    {
        char *p = componentPtr(comp);
        if (!p)
            return;
        if (myType == GB_ATTRIB_INT || myType == GB_ATTRIB_INDEX)
            store<int32>(p, int32(v));
        else
            store<fpreal32>(p, v);
    }
    void setI(int32 v, int comp = 0)
    {
        char *p = componentPtr(comp);
        if (!p)
            return;
        if (myType == GB_ATTRIB_FLOAT || myType == GB_ATTRIB_VECTOR)
            store<fpreal32>(p, fpreal32(v));
        else
            store<int32>(p, v);
    }
    void setV3(const UT_Vector3 &v, int comp = 0)
    {
        setF(v.x(), comp);
        setF(v.y(), comp + 1);
        setF(v.z(), comp + 2);
    }
    void setQ(const UT_Quaternion &q);
    // Index attributes store the string's table index (adding it to the
    // table); string attributes store the text, cut to the size.
    bool setString(const char *str);

private:
    friend class GEO_Detail;
    GEO_AttributeHandle(GEO_Detail *detail, int owner, GB_Attribute *attrib);

    template <typename T> static T load(const char *p)
    {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }
    template <typename T> static void store(char *p, T v) { std::memcpy(p, &v, sizeof(T)); }
    char *componentPtr(int comp) const
    {
        return (myData && comp >= 0 && comp * 4 + 4 <= mySize) ? myData + myOffset + comp * 4
                                                                : nullptr;
    }

    GEO_Detail *myDetail;
    GB_Attribute *myAttrib;
    char *myData;
    int myOffset;
    int mySize;
    GB_AttribType myType;
    int myOwner;
};

#endif
