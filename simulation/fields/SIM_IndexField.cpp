/*
 * Keeps one integer label per voxel in a raw array that the data owns, and holds that array to the
 * grid options. Queries go straight to the array. Option changes and loading both pass through
 * rebuildField, which compares the array with the options and refills it only on a difference, so
 * repeated calls keep the labels. The constructor, setField and stealField keep myField non-null,
 * and the queries rely on that without checking.
 */
#include "SIM_IndexField.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_FieldGrid.h"
#include "SIM_FieldPacket.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"

// The grid base takes a reference to the options base, so SIM_OptionsUser must stay ahead of
// SIM_FieldGridUser in the class's base list, which sets the order of construction.
SIM_IndexField::SIM_IndexField(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this),
      SIM_FieldGridUser(static_cast<SIM_OptionsUser &>(*this)), myField(new SIM_RawIndexField()),
      myLastInitialValue(0)
{
}

SIM_IndexField::~SIM_IndexField() { delete myField; }

int64
SIM_IndexField::getValue(const UT_Vector3 &pos) const
{
    return myField->getValue(pos);
}

bool
SIM_IndexField::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    return myField->posToIndex(pos, x, y, z);
}

bool
SIM_IndexField::indexToPos(int x, int y, int z, UT_Vector3 &pos) const
{
    return myField->indexToPos(x, y, z, pos);
}

UT_Vector3
SIM_IndexField::getVoxelSize() const
{
    return myField->getVoxelSize();
}

float
SIM_IndexField::getVoxelDiameter() const
{
    return myField->getVoxelDiameter();
}

// Null and the current array return before the delete, which would otherwise leave myField null or
// dangling. Pointers fetched earlier through getField end here. The layout is not compared with
// the options, so the next rebuildField clears a field that differs from them.
void
SIM_IndexField::setField(SIM_RawIndexField *field)
{
    if (!field || field == myField)
        return;
    delete myField;
    myField = field;
}

// The caller must delete the returned array.
SIM_RawIndexField *
SIM_IndexField::stealField()
{
    SIM_RawIndexField *old = myField;
    myField = new SIM_RawIndexField();
    myField->match(*old);
    return old;
}

SIM_FieldSample
SIM_IndexField::getVoxelSample() const
{
    return SIM_FieldGrid::getScalarSample(getOptions().getOptionI("voxelsample"));
}

void
SIM_IndexField::rebuildField()
{
    const SIM_Options &o = getOptions();
    const UT_Vector3 div = getDivisions();
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    const SIM_FieldSample sample = getVoxelSample();
    const int64 initial = o.getOptionI("initialvalue");
    // Both tests must hold for the labels to survive: with the same layout, a last value of 0 and
    // an option of 7, every voxel is reset to 7.
    if (SIM_FieldGrid::hasLayout(*myField, sample, origin, size, div) &&
        initial == myLastInitialValue)
        return;
    myField->init(sample, origin, size, (int)div[0], (int)div[1], (int)div[2]);
    myField->fieldNC()->constant(initial);
    myLastInitialValue = initial;
}

void
SIM_IndexField::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    myField->fieldNC()->constant(0);
}

void
SIM_IndexField::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_IndexField *other = static_cast<const SIM_IndexField *>(
        SIM_Data::castConstPointerToType(source, "SIM_IndexField"));
    if (!other)
        return;
    // Assigning the array after the option means a rebuild set off by the new divisions cannot
    // wipe the copied labels.
    getOptions().setOptionV3("div", other->getDivisions());
    *myField = *other->myField;
}

void
SIM_IndexField::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    static const char *const theNames[] = {"indexfield"};
    const UT_VoxelArrayI *arrays[] = {myField->field()};
    SIM_FieldPacket<long long>::save(os, theNames, arrays, 1);
}

bool
SIM_IndexField::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    // The array needs its final layout before the packet is read into it.
    rebuildField();
    static const char *const theNames[] = {"indexfield"};
    UT_VoxelArrayI *arrays[] = {myField->fieldNC()};
    return SIM_FieldPacket<long long>::load(is, theNames, arrays, 1);
}

int64
SIM_IndexField::getMemorySizeSubclass() const
{
    return SIM_Data::getMemorySizeSubclass() + myField->getMemoryUsage();
}

void
SIM_IndexField::optionChangedSubclass(const char *name)
{
    static const char *const theKeys[] = {"div", "t", "size", "voxelsample", nullptr};
    if (SIM_FieldGrid::isTriggerKey(name, theKeys))
        rebuildField();
    SIM_OptionsUser::optionChangedSubclass(name);
}

const SIM_DopDescription *
SIM_IndexField::getIndexFieldDopDescription()
{
    static PRM_Name theInitialName("initialvalue", "Initial Value");
    static const PRM_Template theOwn[] = {
        PRM_Template(PRM_INT_J, 1, &theInitialName, PRMzeroDefaults), PRM_Template()};
    static const std::vector<PRM_Template> theTemplates =
        SIM_FieldGrid::makeTemplates(SIM_FieldGrid::getScalarSampleMenu(), theOwn);
    static const SIM_DopDescription theDescription(true, "indexfield", "Index Field",
                                                   "IndexField", "SIM_IndexField",
                                                   theTemplates.data());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_IndexField, SIM_Data, "IndexField", getIndexFieldDopDescription())
