#ifndef GB_ATTRIBUTEDICT_H
#define GB_ATTRIBUTEDICT_H

#include "GB_AttribType.h"
#include "GB_RecordPool.h"
#include "SYS_Types.h"
#include <vector>

class GB_Attribute;
class GB_Detail;

// The attributes of one class of elements (points, vertices, primitives or the
// detail).  Every element holds one record of getAllocSize() bytes; an
// attribute's value lies at its byte offset in that record.  Records come
// from one pool per dictionary, so elements made in sequence have their
// attribute data next to each other.  Adding, removing or widening an
// attribute moves every record to the new layout, keeping the values.
class GB_AttributeDict
{
public:
    GB_AttributeDict(GB_Detail *detail, int owner);
    ~GB_AttributeDict();
    GB_AttributeDict(const GB_AttributeDict &) = delete;
    GB_AttributeDict &operator=(const GB_AttributeDict &) = delete;

    // Adds an attribute; every existing element gets the default.  Returns
    // the byte offset, the existing one when the same attribute is present,
    // or -1 when the name is taken by an attribute of another size or type or
    // the size is not positive.
    int append(const char *name, int size, GB_AttribType type, const void *def, int typeinfo = 0);
    // Removes an attribute; false when there is no such attribute.
    bool destroy(const char *name, int size, GB_AttribType type);
    bool destroy(const char *name);
    bool destroy(GB_Attribute *attrib);
    // Widens an attribute by add_size bytes; the new bytes take the default
    // of its first component.  Returns the new offset or -1.
    int grow(const char *name, int old_size, GB_AttribType type, int add_size);

    GB_Attribute *find(const char *name) const;
    GB_Attribute *find(const char *name, int size, GB_AttribType type) const;
    // Byte offset of the attribute, -1 when absent.
    int getOffset(const char *name, int size, GB_AttribType type) const;

    int entries() const { return int(myAttribs.size()); }
    GB_Attribute *getAttrib(int i) const { return myAttribs[size_t(i)]; }
    // Bytes of one element's record.
    int getAllocSize() const { return mySize; }
    int getOwner() const { return myOwner; }

    // Gives this dictionary the model's attributes at the model's offsets;
    // attributes only this one has follow them.  Values of attributes of the
    // same name, size and type are kept.
    void matchLayout(const GB_AttributeDict &model);
    // Vertex dictionaries: turns the attribute into a point attribute of
    // the same name, size and type, each point taking the value of the
    // first vertex on it (points without vertices the default), and removes
    // it here.  False, changing nothing, for another class, an unknown
    // attribute or a point attribute of the name already there.
    bool demoteAttrib(GB_Attribute *attrib);

    // Removes every attribute.
    void clear();
    // Exchanges attributes, layout and records with the other dictionary
    // (of the same class); the detail pointers stay.
    void swap(GB_AttributeDict &other);

    // A record filled with the defaults (null when the size is 0).
    char *allocRecord()
    {
        if (mySize == 0)
            return nullptr;
        char *r = static_cast<char *>(myPool.alloc());
        initRecord(r);
        return r;
    }
    void freeRecord(char *record) { myPool.free(record); }
    void initRecord(char *record) const;
    const char *getDefaultRecord() const { return myDefaults.data(); }

    int64 getMemoryUsage() const;

private:
    struct Move
    {
        GB_Attribute *myAttrib;
        int myOldOffset; // -1 for a new attribute
        int myOldSize;
    };
    void relayout(std::vector<Move> &moves);

    GB_Detail *myDetail;
    int myOwner;
    std::vector<GB_Attribute *> myAttribs;
    std::vector<char> myDefaults;
    int mySize;
    GB_RecordPool myPool;
};

// The dictionaries of the four element classes share the implementation.
typedef GB_AttributeDict GEO_PointAttribDict;
typedef GB_AttributeDict GEO_VertexAttribDict;
typedef GB_AttributeDict GEO_PrimAttribDict;
typedef GB_AttributeDict GB_AttributeTable;

#endif
