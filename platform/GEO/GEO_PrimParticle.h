#ifndef GEO_PRIMPARTICLE_H
#define GEO_PRIMPARTICLE_H

#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"

// A particle system: one vertex per particle.
class GEO_PrimParticle : public GEO_Primitive
{
public:
    explicit GEO_PrimParticle(GEO_Detail *parent) : GEO_Primitive(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMPART; }

    int getNumParticles() const { return getVertexCount(); }
    // Adds the point as the last particle; returns its vertex (valid until
    // the particle list changes).
    GEO_Vertex *appendParticle(GEO_Point *pt) { return &appendVertexRecord(pt); }
    void deleteParticle(int i) { deleteVertexRecord(i); }
};

#endif
