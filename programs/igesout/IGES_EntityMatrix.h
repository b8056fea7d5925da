/*
 * Holds one transform and gives out a pointer to it only while the entity is valid; otherwise
 * callers get null.
 */
#ifndef IGES_ENTITYMATRIX_H
#define IGES_ENTITYMATRIX_H

#include "IGES_Entity.h"
#include "UT_Matrix4.h"

// Transformation matrix (type 124).
class IGES_EntityMatrix : public IGES_Entity
{
public:
    explicit IGES_EntityMatrix(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    const UT_Matrix4 *getMatrixData() const { return isValid() ? &myMatrix : nullptr; }

private:
    UT_Matrix4 myMatrix;
};

#endif
