#ifndef GB_ATTRIBTYPE_H
#define GB_ATTRIBTYPE_H

// Storage kind of an attribute.  The codes are stored in files and passed as
// plain integers by callers, so they never change.
enum GB_AttribType
{
    GB_ATTRIB_FLOAT = 0,  // 32-bit floats, size / 4 components
    GB_ATTRIB_INT = 1,    // 32-bit ints, size / 4 components
    GB_ATTRIB_STRING = 2, // raw text bytes, size bytes
    GB_ATTRIB_MIXED = 3,  // opaque bytes
    GB_ATTRIB_INDEX = 4,  // 32-bit index into the attribute's string table
    GB_ATTRIB_VECTOR = 5  // 3 floats that transform as a direction
};

#endif
