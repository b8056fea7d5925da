#ifndef IGES_ENTITYLINE_H
#define IGES_ENTITYLINE_H

#include "IGES_Face.h"
#include "UT_Vector3.h"

// Line (type 110): an open polygon of two points, or a profile segment.
class IGES_EntityLine : public IGES_Face
{
public:
    explicit IGES_EntityLine(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    std::vector<GD_Face *> *buildProfiles(GD_Detail *gdp) override;
    int markForDeletion() override { return markPrimitiveForDeletion(); }

private:
    UT_Vector3 myStart;
    UT_Vector3 myEnd;
};

#endif
