/*
 * Holds a vector field as three separately owned SIM_RawField arrays and carries out most
 * operations once per component, since the arrays may be sampled at different places. The
 * "voxelsample" option picks the sample position of each component; rebuildFields lays the arrays
 * out from it and the other grid options, and leaves a component alone if its layout and tolerance
 * already fit. Advecting the field writes into three new arrays and then swaps them in through
 * replaceComponents, whereas advecting a point changes just that point. Copying and loading put
 * the options in place before the voxel values, which a rebuild would overwrite.
 */
#include "SIM_VectorField.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_FieldCallbackVelocity.h"
#include "SIM_FieldGrid.h"
#include "SIM_FieldPacket.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_BoundingBox.h"

SIM_VectorField::SIM_VectorField(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this),
      SIM_FieldGridUser(static_cast<SIM_OptionsUser &>(*this))
{
    // The loop variable is a reference to the pointer, so the assignment lands in myFields and not
    // in a copy.
    for (SIM_RawField *&f : myFields)
        f = new SIM_RawField();
}

SIM_VectorField::~SIM_VectorField()
{
    for (SIM_RawField *f : myFields)
        delete f;
}

const UT_Vector3 &
SIM_VectorField::getVoxelSize(int axis) const
{
    // As in the other per-axis methods, axis must be 0, 1 or 2; it indexes myFields unchecked.
    return myFields[axis]->getVoxelSize();
}

float
SIM_VectorField::getVoxelDiameter(int axis) const
{
    return myFields[axis]->getVoxelDiameter();
}

bool
SIM_VectorField::posToIndex(int axis, const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    return myFields[axis]->posToIndex(pos, x, y, z);
}

bool
SIM_VectorField::indexToPos(int axis, int x, int y, int z, UT_Vector3 &pos) const
{
    return myFields[axis]->indexToPos(x, y, z, pos);
}

void
SIM_VectorField::setField(int axis, SIM_RawField *field)
{
    // Installing the array already in place must not reach the delete. The new array is not
    // compared with the other two components; the next rebuildFields re-lays it if it does not fit
    // the options.
    if (!field || field == myFields[axis])
        return;
    delete myFields[axis];
    myFields[axis] = field;
}

SIM_RawField *
SIM_VectorField::stealField(int axis)
{
    SIM_RawField *old = myFields[axis];
    // myFields must not hold null, as the other methods use its pointers unchecked.
    myFields[axis] = new SIM_RawField();
    myFields[axis]->match(*old);
    return old;
}

UT_Vector3
SIM_VectorField::getValue(const UT_Vector3 &pos) const
{
    // Three separate interpolations: with staggered samples, the voxels around pos differ from one
    // component to the next.
    return UT_Vector3(myFields[0]->getValue(pos), myFields[1]->getValue(pos),
                      myFields[2]->getValue(pos));
}

UT_DMatrix3
SIM_VectorField::getGradient(const UT_Vector3 &pos) const
{
    UT_DMatrix3 m;
    for (int i = 0; i < 3; ++i)
    {
        const UT_Vector3 g = myFields[i]->getGradient(pos);
        for (int j = 0; j < 3; ++j)
            m(i, j) = g[j];
    }
    return m;
}

UT_Vector3
SIM_VectorField::getCellValue(int x, int y, int z) const
{
    return UT_Vector3(myFields[0]->getCellValue(x, y, z), myFields[1]->getCellValue(x, y, z),
                      myFields[2]->getCellValue(x, y, z));
}

void
SIM_VectorField::addToCell(int x, int y, int z, const UT_Vector3 &value)
{
    for (int i = 0; i < 3; ++i)
        myFields[i]->addToCell(x, y, z, value[i]);
}

// The point is moved in place; the field itself is just read.
void
SIM_VectorField::advect(UT_Vector3 &pos, float time) const
{
    SIM_RawField::advect(pos, myFields[0], myFields[1], myFields[2], time, nullptr);
}

void
SIM_VectorField::advectMidpoint(UT_Vector3 &pos, float time) const
{
    SIM_RawField::advectMidpoint(pos, myFields[0], myFields[1], myFields[2], time, nullptr);
}

void
SIM_VectorField::advect(const SIM_VectorField *velocity, float timestep,
                        const SIM_RawField *collision)
{
    if (!velocity)
        return;
    // Fetched before any component is replaced. When velocity is this field, these point to the
    // old arrays, which replaceComponents keeps alive until the third component is filled, so all
    // three are moved by the same unadvected velocity.
    const SIM_RawField *vx = velocity->getField(0);
    const SIM_RawField *vy = velocity->getField(1);
    const SIM_RawField *vz = velocity->getField(2);
    replaceComponents([&](SIM_RawField &fresh, const SIM_RawField *old) {
        fresh.runPartial(&SIM_RawField::advectInvokePartial,
                         SIM_RawField::AdvectArgs(old, vx, vy, vz, timestep, collision));
    });
}

void
SIM_VectorField::advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                        float voxelsize, const SIM_RawField *collision)
{
    // Lives on the stack and is passed by address to the three runs below, so it has to be
    // declared outside the lambda's body or at least outlast each run.
    const SIM_FieldCallbackVelocity velocity(getVelocity);
    replaceComponents([&](SIM_RawField &fresh, const SIM_RawField *old) {
        fresh.runPartial(&SIM_RawField::advect2InvokePartial,
                         SIM_RawField::Advect2Args(old, &velocity, timestep, voxelsize,
                                                   collision));
    });
}

void
SIM_VectorField::replaceComponents(
    const std::function<void(SIM_RawField &, const SIM_RawField *)> &fill)
{
    // Every new component is made before any old one goes, so a field can
    // be advected through itself.
    SIM_RawField *fresh[3];
    for (int c = 0; c < 3; ++c)
    {
        fresh[c] = new SIM_RawField();
        fresh[c]->match(*myFields[c]);
        // Carried over because rebuildFields compares it with the "tol" option; a differing
        // tolerance would make the next rebuild discard the advected values.
        fresh[c]->fieldNC()->setTolerance(myFields[c]->field()->getTolerance());
        fill(*fresh[c], myFields[c]);
    }
    // Ownership moves here: the old arrays are freed, so pointers taken earlier with getField must
    // not be used after this.
    for (int c = 0; c < 3; ++c)
    {
        delete myFields[c];
        myFields[c] = fresh[c];
    }
}

void
SIM_VectorField::enforceBoundary(const SIM_ScalarField *collision,
                                 const SIM_VectorField *boundary)
{
    // The components share one collision field, but each takes its boundary values from the
    // matching component. A null argument is passed on as null.
    for (int c = 0; c < 3; ++c)
        myFields[c]->enforceBoundary(SIM_BOUNDARY_CONSTANT,
                                     collision ? collision->getField() : nullptr,
                                     boundary ? boundary->getField(c) : nullptr);
}

SIM_FieldSample
SIM_VectorField::getVoxelSample(int axis) const
{
    // Rows follow the order of the "voxelsample" menu, columns the component. Menu value 1 (faces)
    // with axis 2 gives SIM_SAMPLE_FACEZ; value 2 (edges) with axis 0 gives SIM_SAMPLE_EDGEYZ. A
    // reordered menu needs its rows reordered too.
    static const SIM_FieldSample theSamples[4][3] = {
        {SIM_SAMPLE_CENTER, SIM_SAMPLE_CENTER, SIM_SAMPLE_CENTER},
        {SIM_SAMPLE_FACEX, SIM_SAMPLE_FACEY, SIM_SAMPLE_FACEZ},
        {SIM_SAMPLE_EDGEYZ, SIM_SAMPLE_EDGEXZ, SIM_SAMPLE_EDGEXY},
        {SIM_SAMPLE_CORNER, SIM_SAMPLE_CORNER, SIM_SAMPLE_CORNER}};
    int64 menu = getOptions().getOptionI("voxelsample");
    // Values outside the table fall back to centre sampling. rebuildFields applies the same rule,
    // and the two must agree or the boundary kind would not suit the samples.
    if (menu < 0 || menu > 3)
        menu = 0;
    return theSamples[menu][axis];
}

void
SIM_VectorField::addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const
{
    if (!gdp)
        return;
    SIM_FieldGrid::addNameAttribute(gdp);
    std::string name;
    SIM_FieldGrid::getDataName(root, *this, name);
    // Adding c to 'x' relies on x, y and z being consecutive characters: data named "vel" gives
    // "velx", "vely" and "velz".
    for (int c = 0; c < 3; ++c)
        SIM_FieldGrid::addVolume(gdp, *myFields[c], name + char('x' + c));
}

GU_DetailHandle
SIM_VectorField::createSmokeRepresentation(const SIM_RootData &root) const
{
    return SIM_FieldGrid::makeSmokeRepresentation(*this, root);
}

void
SIM_VectorField::rebuildFields()
{
    const SIM_Options &o = getOptions();
    const UT_Vector3 div = getDivisions();
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    const float tol = (float)o.getOptionF("tol");
    const UT_Vector3 direction = o.getOptionV3("direction");
    const bool closed = o.getOptionB("closedends");
    int64 menu = o.getOptionI("voxelsample");
    if (menu < 0 || menu > 3)
        menu = 0;
    // Boundary kind for a component along its own axis: negate for centre samples, constant for
    // face samples with closed ends, none for open faces, edges and corners.
    SIM_FieldBoundary side = SIM_BOUNDARY_NONE;
    if (menu == 0)
        side = SIM_BOUNDARY_NEGATE;
    else if (menu == 1 && closed)
        side = SIM_BOUNDARY_CONSTANT;
    for (int c = 0; c < 3; ++c)
    {
        SIM_RawField &f = *myFields[c];
        const SIM_FieldSample sample = getVoxelSample(c);
        // Checked per component, so one that still fits keeps its values while another is re-laid.
        // "direction" and "closedends" are not compared, so a new value for either is used when a
        // component is next re-laid.
        if (SIM_FieldGrid::hasLayout(f, sample, origin, size, div) &&
            SIM_FieldGrid::close(f.field()->getTolerance(), tol))
            continue;
        f.init(sample, origin, size, (int)div[0], (int)div[1], (int)div[2]);
        // Only the component's own axis gets the chosen kind; the other two keep theirs, but all
        // three receive the boundary value. With closed faces and direction (0, 2, 0), the y
        // component gets a constant boundary of 2 along y and is filled with 2.
        for (int a = 0; a < 3; ++a)
            f.setBoundary(a, a == c ? side : f.getBoundary(a), direction[c]);
        f.fieldNC()->constant(direction[c]);
        f.fieldNC()->setTolerance(tol);
    }
}

void
SIM_VectorField::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    for (SIM_RawField *f : myFields)
        f->fieldNC()->constant(0.0f);
}

void
SIM_VectorField::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_VectorField *other = static_cast<const SIM_VectorField *>(
        SIM_Data::castConstPointerToType(source, "SIM_VectorField"));
    if (!other)
        return;
    // Has to precede the array copies: a rebuild set off by "div" would replace copied values with
    // the fill from "direction".
    getOptions().setOptionV3("div", other->getDivisions());
    for (int c = 0; c < 3; ++c)
        *myFields[c] = *other->myFields[c];
}

namespace
{
// Used by both save and load, so the channel names and their x, y, z order cannot drift apart.
// Changing them affects data already saved.
const char *const theVectorChannels[] = {"vxfield", "vyfield", "vzfield"};
}

void
SIM_VectorField::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    const UT_VoxelArrayF *arrays[] = {myFields[0]->field(), myFields[1]->field(),
                                      myFields[2]->field()};
    SIM_FieldPacket<float>::save(os, theVectorChannels, arrays, 3);
}

bool
SIM_VectorField::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    // Lays the arrays out before the packet fills them, and before their pointers are collected
    // below. If the base part fails to load, the components are left untouched.
    rebuildFields();
    UT_VoxelArrayF *arrays[] = {myFields[0]->fieldNC(), myFields[1]->fieldNC(),
                                myFields[2]->fieldNC()};
    return SIM_FieldPacket<float>::load(is, theVectorChannels, arrays, 3);
}

int64
SIM_VectorField::getMemorySizeSubclass() const
{
    int64 size = SIM_Data::getMemorySizeSubclass();
    for (const SIM_RawField *f : myFields)
        size += f->getMemoryUsage();
    return size;
}

void
SIM_VectorField::optionChangedSubclass(const char *name)
{
    // A null-terminated list. The rebuild comes before the base class handles the change, so that
    // handler already sees the new layout.
    static const char *const theKeys[] = {"div", "t", "size", "voxelsample", "tol", nullptr};
    if (SIM_FieldGrid::isTriggerKey(name, theKeys))
        rebuildFields();
    SIM_OptionsUser::optionChangedSubclass(name);
}

const SIM_DopDescription *
SIM_VectorField::getVectorFieldDopDescription()
{
    static PRM_Name theClosedName("closedends", "Closed Ends");
    static PRM_Name theDirectionName("direction", "External Direction");
    static PRM_Name theTolName("tol", "Tolerance");
    // The position in this list is the integer that getVoxelSample and rebuildFields read: center
    // is 0, faces 1, edges 2, corner 3. The empty PRM_Name ends it.
    static PRM_Name theSampleChoices[] = {PRM_Name("center", "Center"),
                                          PRM_Name("faces", "Faces"),
                                          PRM_Name("edges", "Edges"),
                                          PRM_Name("corner", "Corner"), PRM_Name()};
    static PRM_ChoiceList theSampleMenu(PRM_CHOICELIST_SINGLE, theSampleChoices);
    static const PRM_Template theOwn[] = {
        PRM_Template(PRM_TOGGLE, 1, &theClosedName, PRMoneDefaults),
        PRM_Template(PRM_XYZ_J, 3, &theDirectionName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTolName, PRMzeroDefaults), PRM_Template()};
    // Static, like the names and menu, because the templates and the description refer to them by
    // pointer after this function returns.
    static const std::vector<PRM_Template> theTemplates =
        SIM_FieldGrid::makeTemplates(&theSampleMenu, theOwn);
    static const SIM_DopDescription theDescription(true, "vectorfield", "Vector Field",
                                                   "VectorField", "SIM_VectorField",
                                                   theTemplates.data());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_VectorField, SIM_Data, "VectorField",
                       getVectorFieldDopDescription())
