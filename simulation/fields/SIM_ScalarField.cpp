/*
 * Keeps one float voxel array in a heap-allocated SIM_RawField and passes sampling, advection and
 * boundary work on to it. Changes to the grid options reach rebuildField, which re-lays and
 * refills the array when layout, tolerance or initial value differ from what is in place, so
 * simulated values survive edits that change nothing. Copying and loading settle the options first
 * and the voxel values last, because a rebuild overwrites the values. setField and stealField swap
 * the array, so a pointer kept from getField may stop being this data's array.
 */
#include "SIM_ScalarField.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_FieldCallbackVelocity.h"
#include "SIM_FieldGrid.h"
#include "SIM_FieldPacket.h"
#include "SIM_RawField.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"

// SIM_FieldGridUser is handed a reference to the SIM_OptionsUser part of this same object, so the
// class must keep listing SIM_OptionsUser ahead of it among its bases.
SIM_ScalarField::SIM_ScalarField(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this),
      SIM_FieldGridUser(static_cast<SIM_OptionsUser &>(*this)), myField(new SIM_RawField()),
      myLastInitialValue(0.0f)
{
}

SIM_ScalarField::~SIM_ScalarField() { delete myField; }

const UT_Vector3 &
SIM_ScalarField::getVoxelSize() const
{
    return myField->getVoxelSize();
}

float
SIM_ScalarField::getVoxelDiameter() const
{
    return myField->getVoxelDiameter();
}

float
SIM_ScalarField::getValue(const UT_Vector3 &pos) const
{
    return myField->getValue(pos);
}

UT_Vector3
SIM_ScalarField::getGradient(const UT_Vector3 &pos) const
{
    return myField->getGradient(pos);
}

bool
SIM_ScalarField::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    return myField->posToIndex(pos, x, y, z);
}

bool
SIM_ScalarField::indexToPos(int x, int y, int z, UT_Vector3 &pos) const
{
    return myField->indexToPos(x, y, z, pos);
}

SIM_FieldSample
SIM_ScalarField::getVoxelSample() const
{
    return SIM_FieldGrid::getScalarSample(getOptions().getOptionI("voxelsample"));
}

void
SIM_ScalarField::advect(const SIM_VectorField *velocity, float timestep,
                        const SIM_RawField *collision)
{
    if (!velocity)
        return;
    myField->advectSelf(velocity->getField(0), velocity->getField(1), velocity->getField(2),
                        timestep, collision);
    // A null velocity has returned by now, so the data is marked modified only when an advection
    // was run.
    handleModification(-1);
}

void
SIM_ScalarField::advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                        float voxelsize, const SIM_RawField *collision)
{
    // Wraps the plain function pointer in a local object, which lasts only as long as this call.
    const SIM_FieldCallbackVelocity velocity(getVelocity);
    myField->advectSelf(velocity, timestep, voxelsize, collision);
    handleModification(-1);
}

void
SIM_ScalarField::enforceBoundary(const SIM_ScalarField *collision,
                                 const SIM_ScalarField *boundary)
{
    myField->enforceBoundary(SIM_BOUNDARY_SAME, collision ? collision->getField() : nullptr,
                             boundary ? boundary->getField() : nullptr);
}

void
SIM_ScalarField::setField(SIM_RawField *field)
{
    // The same-pointer test keeps the delete below from destroying the array about to be
    // installed. The options are left alone, so a field whose layout disagrees with them is
    // re-laid and refilled by the next rebuildField.
    if (!field || field == myField)
        return;
    delete myField;
    myField = field;
}

SIM_RawField *
SIM_ScalarField::stealField()
{
    SIM_RawField *old = myField;
    // A replacement goes in at once because the other methods use myField without a null check.
    myField = new SIM_RawField();
    myField->match(*old);
    return old;
}

void
SIM_ScalarField::addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const
{
    if (!gdp)
        return;
    SIM_FieldGrid::addNameAttribute(gdp);
    std::string name;
    SIM_FieldGrid::getDataName(root, *this, name);
    SIM_FieldGrid::addVolume(gdp, *myField, name);
}

GU_DetailHandle
SIM_ScalarField::createSmokeRepresentation(const SIM_RootData &root) const
{
    return SIM_FieldGrid::makeSmokeRepresentation(*this, root);
}

void
SIM_ScalarField::rebuildField()
{
    const SIM_Options &o = getOptions();
    const UT_Vector3 div = getDivisions();
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    const SIM_FieldSample sample = getVoxelSample();
    const float tol = (float)o.getOptionF("tol");
    const float initial = (float)o.getOptionF("initialvalue");
    // The last fill is remembered in myLastInitialValue because advected voxels no longer show it.
    // With grid and tolerance unchanged, going from initialvalue 0 to 1 fails the third test and
    // refills with 1; a further call with 1 returns here and keeps the simulated values.
    if (SIM_FieldGrid::hasLayout(*myField, sample, origin, size, div) &&
        SIM_FieldGrid::close(myField->field()->getTolerance(), tol) &&
        SIM_FieldGrid::close(initial, myLastInitialValue))
        return;
    // The casts drop fractions: a division count of 10.7 is passed as 10.
    myField->init(sample, origin, size, (int)div[0], (int)div[1], (int)div[2]);
    myField->fieldNC()->constant(initial);
    myLastInitialValue = initial;
    myField->fieldNC()->setTolerance(tol);
}

void
SIM_ScalarField::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    // Zero agrees with the constructor's myLastInitialValue, so the first rebuild compares against
    // what the array really holds.
    myField->fieldNC()->constant(0.0f);
}

void
SIM_ScalarField::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_ScalarField *other = static_cast<const SIM_ScalarField *>(
        SIM_Data::castConstPointerToType(source, "SIM_ScalarField"));
    if (!other)
        return;
    // Set before the array is copied: "div" is a trigger key, and a rebuild after the copy could
    // wipe the copied values. A source of another type has already returned, with just the base
    // part made equal.
    getOptions().setOptionV3("div", other->getDivisions());
    *myField = *other->myField;
}

void
SIM_ScalarField::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    static const char *const theNames[] = {"scalarfield"};
    const UT_VoxelArrayF *arrays[] = {myField->field()};
    SIM_FieldPacket<float>::save(os, theNames, arrays, 1);
}

bool
SIM_ScalarField::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    // The array has to take its layout from the options before the packet fills it; rebuilding
    // afterwards could overwrite the loaded values.
    rebuildField();
    static const char *const theNames[] = {"scalarfield"};
    UT_VoxelArrayF *arrays[] = {myField->fieldNC()};
    return SIM_FieldPacket<float>::load(is, theNames, arrays, 1);
}

int64
SIM_ScalarField::getMemorySizeSubclass() const
{
    return SIM_Data::getMemorySizeSubclass() + myField->getMemoryUsage();
}

void
SIM_ScalarField::optionChangedSubclass(const char *name)
{
    // Null ends the list. "initialvalue" is not a key, so a change to it alone waits for the next
    // rebuildField.
    static const char *const theKeys[] = {"div", "t", "size", "voxelsample", "tol", nullptr};
    if (SIM_FieldGrid::isTriggerKey(name, theKeys))
        rebuildField();
    SIM_OptionsUser::optionChangedSubclass(name);
}

const SIM_DopDescription *
SIM_ScalarField::getScalarFieldDopDescription()
{
    static PRM_Name theInitialName("initialvalue", "Initial Value");
    static PRM_Name theTolName("tol", "Tolerance");
    static const PRM_Template theOwn[] = {
        PRM_Template(PRM_FLT_J, 1, &theInitialName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTolName, PRMzeroDefaults), PRM_Template()};
    // The description is given a bare pointer into this vector, so the vector is static and const:
    // its storage stays put for as long as the description is used.
    static const std::vector<PRM_Template> theTemplates =
        SIM_FieldGrid::makeTemplates(SIM_FieldGrid::getScalarSampleMenu(), theOwn);
    static const SIM_DopDescription theDescription(true, "scalarfield", "Scalar Field",
                                                   "ScalarField", "SIM_ScalarField",
                                                   theTemplates.data());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ScalarField, SIM_Data, "ScalarField",
                       getScalarFieldDopDescription())
