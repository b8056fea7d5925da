/*
 * Reads a 3 by 4 transform into a 4 by 4 matrix laid out for row vectors.
 */
#include "IGES_EntityMatrix.h"

#include "IGES_File.h"
#include "IGES_InText.h"

IGES_EntityMatrix::IGES_EntityMatrix(IGES_File *file) : IGES_Entity(file)
{
    myTypeNum = 124;
    myMatrix.identity();
}

int
IGES_EntityMatrix::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    if (type != 124 && myFile && myFile->getVerbose())
        std::fprintf(stderr, "WARNING: Expected entity type %d but got %d\n", 124, type);
    myMatrix.identity();
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            fpreal32 v = 0;
            in.readReal(v, 0.0f);
            // Indices are swapped because points multiply from the left: record row 0 fills column
            // 0, and its fourth value, the translation, lands at (3, 0).
            myMatrix(j, i) = v;
        }
        fpreal32 t = 0;
        in.readReal(t, 0.0f);
        myMatrix(3, i) = t;
    }
    return finishParameters(in, false);
}
