#ifndef IGES_ENTITYTRIMMEDSURF_H
#define IGES_ENTITYTRIMMEDSURF_H

#include "IGES_Entity.h"

#include <vector>

class GD_Detail;
class GD_TrimRegion;

// Trimmed parametric surface (type 144): each boundary (a curve on the
// surface) becomes a trim region of the surface's profiles.
class IGES_EntityTrimmedSurf : public IGES_Entity
{
public:
    IGES_EntityTrimmedSurf(IGES_File *file, IGES_Entity *surface = nullptr);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void applyColor(GU_Detail *gdp) override;
    void writeParameters() override;

    void addInnerLoop(IGES_Entity *cos) { myInnerLoops.push_back(cos); }
    GD_TrimRegion *buildTrimRegion(GU_Detail *gdp, IGES_Entity *boundary, GD_Detail *profiles,
                                   bool reverse);

    IGES_Entity *myOuterLoop = nullptr;

private:
    int myPTS = 0, myN1 = 0, myN2 = 0, myPTO = 0;
    std::vector<int> myPTI;
    IGES_Entity *mySurface;
    std::vector<IGES_Entity *> myInnerLoops;
};

#endif
