#ifndef GEO_STDATTRIBUTES_H
#define GEO_STDATTRIBUTES_H

// Numbers of the standard attributes; GEO_Detail::getStdAttributeName gives
// their names.
enum GEO_Standard_Attributes
{
    GEO_ATTRIBUTE_NORMAL = 0,      // "N"
    GEO_ATTRIBUTE_TEXTURE = 1,     // "uv"
    GEO_ATTRIBUTE_VELOCITY = 2,    // "v"
    GEO_ATTRIBUTE_DIFFUSE = 3,     // "Cd"
    GEO_ATTRIBUTE_ALPHA = 4,       // "Alpha"
    GEO_ATTRIBUTE_WIDTH = 5,       // "width"
    GEO_ATTRIBUTE_PSCALE = 6,      // "pscale"
    GEO_ATTRIBUTE_SPRITESCALE = 7, // "spritescale"
    GEO_ATTRIBUTE_SPRITESHOP = 8,  // "spriteshop"
    GEO_ATTRIBUTE_ORIENT = 9,      // "orient"
    GEO_ATTRIBUTE_MASS = 10,       // "mass"
    GEO_ATTRIBUTE_FORCE = 11,      // "force"
    GEO_ATTRIBUTE_DENSITY = 12,    // "density"
    GEO_ATTRIBUTE_ID = 13,         // "id"
    GEO_ATTRIBUTE_NAME = 14,       // "name"
    GEO_NUM_STD_ATTRIBUTES = 15
};

#endif
