#ifndef GEO_ATTRIBUTEOWNER_H
#define GEO_ATTRIBUTEOWNER_H

// Which elements of a detail an attribute dictionary serves.
enum GEO_AttributeOwner
{
    GEO_VERTEX_DICT = 0,
    GEO_POINT_DICT = 1,
    GEO_PRIMITIVE_DICT = 2,
    GEO_DETAIL_DICT = 3
};

#endif
