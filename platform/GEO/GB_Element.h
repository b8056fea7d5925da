#ifndef GB_ELEMENT_H
#define GB_ELEMENT_H

#include "SYS_Types.h"
#include <cstring>

// Base of the numbered elements of a detail (points and primitives).  The
// number is the element's index in its list; the attribute record holds
// the element's attribute values at the dictionary's byte offsets.
class GB_Element
{
public:
    int getNum() const { return myNum; }

    void *getAttribData() { return myData; }
    const void *getAttribData() const { return myData; }
    template <typename T> T *castAttribData(int offset)
    {
        return reinterpret_cast<T *>(myData + offset);
    }
    template <typename T> const T *castAttribData(int offset) const
    {
        return reinterpret_cast<const T *>(myData + offset);
    }
    // Copies size bytes of another element's record (same layout).
    void copyAttributeData(const GB_Element &src, int size)
    {
        if (myData && src.myData && size > 0 && myData != src.myData)
            std::memcpy(myData, src.myData, size_t(size));
    }

protected:
    GB_Element() : myNum(-1), myData(nullptr) {}
    ~GB_Element() = default;
    GB_Element(const GB_Element &) = delete;
    GB_Element &operator=(const GB_Element &) = delete;

private:
    friend class GB_Detail;
    friend class GEO_Detail;
    int myNum;
    char *myData;
};

#endif
