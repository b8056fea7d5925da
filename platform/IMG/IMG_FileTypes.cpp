/*
 * Maps data type and colour model codes to component counts, byte sizes and names, with a neutral
 * result (0, IMG_CM_ANY or "any") for other codes.
 */
#include "IMG_FileTypes.h"

int
IMGvectorSize(IMG_ColorModel model)
{
    // Higher bits are ignored: 0x14 is read as 4, IMG_RGB, and gives 3. A set of models such as 3
    // gives 0.
    switch (int(model) & 0xf)
    {
    case IMG_1CHAN: return 1;
    case IMG_2CHAN: return 2;
    case IMG_RGB: return 3;
    case IMG_RGBA: return 4;
    default: return 0;
    }
}

IMG_ColorModel
IMGcolorModelFromSize(int components)
{
    switch (components)
    {
    case 1: return IMG_1CHAN;
    case 2: return IMG_2CHAN;
    case 3: return IMG_RGB;
    case 4: return IMG_RGBA;
    default: return IMG_CM_ANY;
    }
}

int
IMGbytesPerValue(IMG_DataType type)
{
    switch (type)
    {
    case IMG_UCHAR: return 1;
    case IMG_USHORT:
    case IMG_HALF: return 2;
    case IMG_UINT:
    case IMG_FLOAT: return 4;
    default: return 0;
    }
}

const char *
IMGdataTypeName(IMG_DataType type)
{
    switch (type)
    {
    case IMG_UCHAR: return "uchar";
    case IMG_USHORT: return "ushort";
    case IMG_UINT: return "uint";
    case IMG_FLOAT: return "float";
    case IMG_HALF: return "half";
    default: return "any";
    }
}
