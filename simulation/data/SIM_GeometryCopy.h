#ifndef SIM_GEOMETRYCOPY_H
#define SIM_GEOMETRYCOPY_H

// Geometry data that always owns its geometry and transform.  Solvers
// write through the counted lock and release operations; each release
// marks the item modified.

#include "SIM_Geometry.h"

class SIM_GeometryCopy : public SIM_Geometry
{
public:
    // The own geometry, made empty first when there is none.  The caller
    // write-locks the handle while editing.
    GU_DetailHandle lockGeometry();
    void releaseGeometry();
    // The own transform for editing in place, made the identity first when
    // there is none.
    UT_DMatrix4 *lockTransform();
    void releaseTransform();

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getGeometryCopyDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_GeometryCopy(const SIM_DataFactory *factory);
    ~SIM_GeometryCopy() override;

    // SIM_Geometry's hooks: no locks held; the source's geometry deep-copied and its transform
    // copied, each only when this has none of its own; parameters multiply the own transform by
    // the one they give.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void setParametersSubclass(const SIM_Options &parms) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_GeometryCopy)

    // How many locks of the geometry and of the transform are held.
    int myGeometryLockCount;
    int myTransformLockCount;
};

#endif
