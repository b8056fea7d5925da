#ifndef GASAFFECTORVOLUMES_H
#define GASAFFECTORVOLUMES_H

// The signed distance volumes of an object's affectors, as the mask
// operators write them into fields.

#include "UT_DMatrix4.h"

#include <vector>

class SIM_IndexField;
class SIM_Object;
class SIM_SDF;
class SIM_ScalarField;
class SIM_VectorField;

// The "Volume" SDF of the affector's geometry, with the transform from
// world space into it; null when there is none.
const SIM_SDF *gasAffectorSDF(const SIM_Object *affector, UT_DMatrix4 &tolocal);

// Fills mask with fill, velocity with 0 and index with -1, then writes the
// signed distance of each affector (negated with negate) where it is
// nearer than the voxel's value: smaller, or larger with negate. Such a
// voxel also takes the affector's velocity and object id. obj and null
// affectors are passed over.
void gasStampAffectorVolumes(const SIM_Object *obj,
                             const std::vector<const SIM_Object *> &affectors,
                             SIM_ScalarField *mask, SIM_VectorField *velocity,
                             SIM_IndexField *index, float fill, bool negate, bool usevolume,
                             bool usepoint);

#endif
