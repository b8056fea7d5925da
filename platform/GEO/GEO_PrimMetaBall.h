#ifndef GEO_PRIMMETABALL_H
#define GEO_PRIMMETABALL_H

#include "GEO_MetaPrim.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_PrimSphere.h"

// A metaball: a sphere-shaped support (the unit sphere through the
// transform) carrying a field weight x kernel(|local position|^2).
class GEO_PrimMetaBall : public GEO_PrimSphere, public GEO_MetaPrim
{
public:
    explicit GEO_PrimMetaBall(GEO_Detail *parent) : GEO_PrimSphere(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMMETABALL; }

    // The field at a position, with its gradient when asked.
    fpreal32 density(const UT_Vector3 &p, UT_Vector3 *gradient = nullptr) const;

protected:
    void copyTypeData(const GEO_Primitive &src) override;
};

#endif
