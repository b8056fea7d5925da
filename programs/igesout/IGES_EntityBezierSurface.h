#ifndef IGES_ENTITYBEZIERSURFACE_H
#define IGES_ENTITYBEZIERSURFACE_H

#include "IGES_Entity.h"

class GEO_TPSurf;

// A Bezier surface primitive written as a B-spline surface (type 128);
// never read.
class IGES_EntityBezierSurface : public IGES_Entity
{
public:
    IGES_EntityBezierSurface(IGES_File *file, const GEO_TPSurf *src);
    int readParameters(IGES_InText &) override { return -1; }
    int buildGeometry(GU_Detail *) override { return -1; }
    void writeParameters() override;
    bool canWrite() const override;

private:
    const GEO_TPSurf *mySource;
};

#endif
