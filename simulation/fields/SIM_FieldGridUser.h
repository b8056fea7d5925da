#ifndef SIM_FIELDGRIDUSER_H
#define SIM_FIELDGRIDUSER_H

// The grid operations every field type offers over its own option set
// (SIM_FieldGrid holds the rules).

#include "UT_Vector3.h"

class SIM_OptionsUser;
class SIM_ScalarField;
class SIM_VectorField;
class UT_BoundingBox;

class SIM_FieldGridUser
{
public:
    // The field's divisions per axis.
    UT_Vector3 getDivisions() const;
    // The field's size (m).
    UT_Vector3 getSize() const;
    // The field's box (m).
    void getBBox(UT_BoundingBox &box) const;
    // Copies uniformvoxels, twod, voxelplane, div and size (not t).
    void matchField(const SIM_ScalarField *field);
    void matchField(const SIM_VectorField *field);
    // Non-square voxels, no flattening, and the divisions or the size.
    void setDivisions(const UT_Vector3 &div);
    void setSize(const UT_Vector3 &size);

protected:
    explicit SIM_FieldGridUser(SIM_OptionsUser &owner) : myOwner(owner) {}
    ~SIM_FieldGridUser() = default;
    SIM_FieldGridUser(const SIM_FieldGridUser &) = delete;
    SIM_FieldGridUser &operator=(const SIM_FieldGridUser &) = delete;

    // t - size / 2.
    UT_Vector3 getOrigin() const;

private:
    void matchOptionsOf(const SIM_OptionsUser *other);

    SIM_OptionsUser &myOwner;
};

#endif
