#ifndef GU_PRIMPARTICLE_H
#define GU_PRIMPARTICLE_H

#include "GEO_PrimParticle.h"

class GU_Detail;

// The particle-system kind a GU_Detail makes.
class GU_PrimParticle : public GEO_PrimParticle
{
public:
    explicit GU_PrimParticle(GEO_Detail *parent) : GEO_PrimParticle(parent) {}

    // Appends a particle system of npts particles; with append_pts each on a
    // new point at the origin, else none are made.  Null when npts < 0.
    static GU_PrimParticle *build(GU_Detail *gdp, int npts, int append_pts = 1);
};

#endif
