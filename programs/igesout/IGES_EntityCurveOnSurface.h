#ifndef IGES_ENTITYCURVEONSURFACE_H
#define IGES_ENTITYCURVEONSURFACE_H

#include "IGES_Entity.h"
#include "GD_Face.h"

#include <vector>

class GEO_TPSurf;

// Curve on a parametric surface (type 142): its parameter-space curve
// becomes profile curves of the surface primitive.
class IGES_EntityCurveOnSurface : public IGES_Entity
{
public:
    IGES_EntityCurveOnSurface(IGES_File *file, IGES_Entity *curve = nullptr,
                              IGES_Entity *surface = nullptr);
    ~IGES_EntityCurveOnSurface() override;
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void writeParameters() override;

    const std::vector<GD_Face *> *getProfiles() const { return myProfiles; }
    fpreal32 getCurveStartParam(int piece) const;
    fpreal32 getCurveEndParam(int piece) const;

    // The surface entity and primitive named by SPTR (built on demand),
    // or null when SPTR does not name a buildable surface.
    static GEO_TPSurf *surfaceOf(IGES_File *file, int de, GU_Detail *gdp);

private:
    int myCRTN = 0, mySPTR = 0, myBPTR = 0, myCPTR = 0, myPREF = 0;
    std::vector<GD_Face *> *myProfiles = nullptr;
    IGES_Entity *myCurve;
    IGES_Entity *mySurface;
};

#endif
