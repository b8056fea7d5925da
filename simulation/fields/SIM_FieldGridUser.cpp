/*
 * Forwards each grid operation to SIM_FieldGrid with the options of myOwner. The owner is held by
 * reference, so it must outlive this object, and results follow its options at the moment of the
 * call.
 */
#include "SIM_FieldGridUser.h"

#include "SIM_FieldGrid.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

UT_Vector3
SIM_FieldGridUser::getDivisions() const
{
    return SIM_FieldGrid::getDivisions(myOwner.getOptions());
}

UT_Vector3
SIM_FieldGridUser::getSize() const
{
    return SIM_FieldGrid::getSize(myOwner.getOptions());
}

UT_Vector3
SIM_FieldGridUser::getOrigin() const
{
    return SIM_FieldGrid::getOrigin(myOwner.getOptions());
}

void
SIM_FieldGridUser::getBBox(UT_BoundingBox &box) const
{
    SIM_FieldGrid::getBBox(myOwner.getOptions(), box);
}

// A null source leaves the options unchanged; a null field passed to matchField is still null
// after the conversion to its base.
void
SIM_FieldGridUser::matchOptionsOf(const SIM_OptionsUser *other)
{
    if (other)
        SIM_FieldGrid::matchOptions(myOwner.getOptions(), other->getOptions());
}

void
SIM_FieldGridUser::matchField(const SIM_ScalarField *field)
{
    matchOptionsOf(field);
}

void
SIM_FieldGridUser::matchField(const SIM_VectorField *field)
{
    matchOptionsOf(field);
}

void
SIM_FieldGridUser::setDivisions(const UT_Vector3 &div)
{
    SIM_FieldGrid::setDivisions(myOwner.getOptions(), div);
}

void
SIM_FieldGridUser::setSize(const UT_Vector3 &size)
{
    SIM_FieldGrid::setSize(myOwner.getOptions(), size);
}
