#ifndef IMG_FILETYPES_H
#define IMG_FILETYPES_H

// The small vocabulary of image files: per-component data types and colour
// models.  Both are bit values so that formats can answer sets of them.

enum IMG_DataType
{
    IMG_DT_ANY = 0,
    IMG_UCHAR = 1,  // one byte per component, 0..255 for 0..1
    IMG_USHORT = 2, // two bytes, 0..65535 for 0..1
    IMG_UINT = 4,   // 32-bit unsigned integer (raw values)
    IMG_FLOAT = 8,  // 32-bit float
    IMG_HALF = 16   // 16-bit half float
};

enum IMG_ColorModel
{
    IMG_CM_ANY = 0,
    IMG_1CHAN = 1,
    IMG_2CHAN = 2,
    IMG_RGB = 4,
    IMG_RGBA = 8
};

// Components of a colour model from the low four bits of its code: 1, 2, 3
// or 4; 0 for any other value.
int IMGvectorSize(IMG_ColorModel model);
// The colour model of a component count 1 to 4 (IMG_CM_ANY otherwise).
IMG_ColorModel IMGcolorModelFromSize(int components);
// Bytes per component of a data type (0 for an unknown type).
int IMGbytesPerValue(IMG_DataType type);
// The name of a data type ("uchar", "ushort", "uint", "float", "half").
const char *IMGdataTypeName(IMG_DataType type);

#endif
