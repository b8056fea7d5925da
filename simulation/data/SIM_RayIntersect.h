#ifndef SIM_RAYINTERSECT_H
#define SIM_RAYINTERSECT_H

// A ray intersector over every primitive of the geometry that holds it,
// made again whenever that geometry changes.  Never saved.

#include "GU_RayIntersect.h"
#include "SIM_DataUtils.h"

class SIM_Geometry;

class SIM_RayIntersect : public SIM_Data
{
public:
    // Built first when needed.
    GU_RayIntersect *getRayIntersect() const;
    // Rebuilds from geo; a missing geometry clears the intersector.
    void createRayIntersect(const SIM_Geometry *geo);

protected:
    // Made by the data factory only.
    explicit SIM_RayIntersect(const SIM_DataFactory *factory);
    ~SIM_RayIntersect() override;

    // SIM_Data's hooks: an empty intersector; derived from its geometry (never written to a file),
    // from which it is built.
    void initializeSubclass() override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RayIntersect)

    // The intersector (built on the geometry).
    mutable GU_RayIntersect myRayIntersect;
};

#endif
