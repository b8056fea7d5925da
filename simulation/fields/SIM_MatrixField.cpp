/*
 * Stores a matrix field as nine separately owned raw fields and applies each operation component
 * by component. Sampling, advection, boundaries, saving and memory size all loop over the same
 * row-major array, so its order has to agree everywhere. getVoxelSample decides where each
 * component sits in a cell, and rebuildFields uses that to lay out the arrays that no longer fit
 * the options. Loading and option changes go through rebuildFields. No slot is ever left null,
 * which the loops depend on.
 */
#include "SIM_MatrixField.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_FieldCallbackVelocity.h"
#include "SIM_FieldGrid.h"
#include "SIM_FieldPacket.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_BoundingBox.h"

#include <cstdio>

// SIM_OptionsUser is constructed before SIM_FieldGridUser, which takes a reference to it; the base
// list in the class fixes that order. The raw fields made here have no layout from the options
// yet.
SIM_MatrixField::SIM_MatrixField(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this),
      SIM_FieldGridUser(static_cast<SIM_OptionsUser &>(*this))
{
    for (SIM_RawField *&f : myFields)
        f = new SIM_RawField();
}

SIM_MatrixField::~SIM_MatrixField()
{
    for (SIM_RawField *f : myFields)
        delete f;
}

// Each component is sampled through its own raw field, because with edge sampling the same world
// position falls at different voxel coordinates in different components.
UT_Matrix3
SIM_MatrixField::getValue(const UT_Vector3 &pos) const
{
    UT_Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = getField(r, c)->getValue(pos);
    return m;
}

UT_Matrix3
SIM_MatrixField::getCellValue(int x, int y, int z) const
{
    UT_Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = getField(r, c)->getCellValue(x, y, z);
    return m;
}

void
SIM_MatrixField::addToCell(int x, int y, int z, const UT_Matrix3 &value)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            getField(r, c)->addToCell(x, y, z, value(r, c));
}

// All nine components are carried by the same velocity, which is not modified in between, so the
// order of the loop does not matter.
void
SIM_MatrixField::advect(const SIM_VectorField *velocity, float timestep,
                        const SIM_RawField *collision)
{
    if (!velocity)
        return;
    for (SIM_RawField *f : myFields)
        f->advectSelf(velocity->getField(0), velocity->getField(1), velocity->getField(2),
                      timestep, collision);
}

void
SIM_MatrixField::advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                        float voxelsize, const SIM_RawField *collision)
{
    // One wrapper around the callback serves all nine components.
    const SIM_FieldCallbackVelocity velocity(getVelocity);
    for (SIM_RawField *f : myFields)
        f->advectSelf(velocity, timestep, voxelsize, collision);
}

// Either argument may be null and is then passed on as null. Component i takes its values from
// component i of boundary, so both matrices must use the same row-major order.
void
SIM_MatrixField::enforceBoundary(const SIM_ScalarField *collision,
                                 const SIM_MatrixField *boundary)
{
    for (int i = 0; i < 9; ++i)
        myFields[i]->enforceBoundary(SIM_BOUNDARY_CONSTANT,
                                     collision ? collision->getField() : nullptr,
                                     boundary ? boundary->myFields[i] : nullptr);
}

bool
SIM_MatrixField::posToIndex(int row, int col, const UT_Vector3 &pos, int &x, int &y,
                            int &z) const
{
    return getField(row, col)->posToIndex(pos, x, y, z);
}

bool
SIM_MatrixField::indexToPos(int row, int col, int x, int y, int z, UT_Vector3 &pos) const
{
    return getField(row, col)->indexToPos(x, y, z, pos);
}

const UT_Vector3 &
SIM_MatrixField::getVoxelSize(int row, int col) const
{
    return getField(row, col)->getVoxelSize();
}

float
SIM_MatrixField::getVoxelDiameter(int row, int col) const
{
    return getField(row, col)->getVoxelDiameter();
}

void
SIM_MatrixField::setField(int row, int col, SIM_RawField *field)
{
    // A reference to the slot, so that the assignment below changes the array itself. The early
    // return keeps a null from emptying the slot, and keeps the present field from being deleted
    // and then stored again.
    SIM_RawField *&slot = myFields[row * 3 + col];
    if (!field || field == slot)
        return;
    delete slot;
    slot = field;
}

// Ownership of the old field passes to the caller, who must delete it. The new field copies its
// layout from the old one, and the other eight components are untouched.
SIM_RawField *
SIM_MatrixField::stealField(int row, int col)
{
    SIM_RawField *&slot = myFields[row * 3 + col];
    SIM_RawField *old = slot;
    slot = new SIM_RawField();
    slot->match(*old);
    return old;
}

SIM_FieldSample
SIM_MatrixField::getVoxelSample(int row, int col) const
{
    // Menu entries are 0 for center, 1 for edges and 2 for corner, in the order of the choices in
    // getMatrixFieldDopDescription; any other value falls back to the centre.
    const int64 menu = getOptions().getOptionI("voxelsample");
    if (menu == 2)
        return SIM_SAMPLE_CORNER;
    if (menu != 1 || row == col)
        return SIM_SAMPLE_CENTER;
    // The edges along the third axis: the axes of row and column shift.
    return (SIM_FieldSample)((1 << row) | (1 << col));
}

void
SIM_MatrixField::addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const
{
    if (!gdp)
        return;
    SIM_FieldGrid::addNameAttribute(gdp);
    std::string name;
    SIM_FieldGrid::getDataName(root, *this, name);
    // The volumes are added in row-major order, which the matrix visualisation counts on when it
    // colours them. Row 1, column 2 gets the suffix "yz".
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            SIM_FieldGrid::addVolume(gdp, *getField(r, c),
                                     name + char('x' + r) + char('x' + c));
}

GU_DetailHandle
SIM_MatrixField::createSmokeRepresentation(const SIM_RootData &root) const
{
    return SIM_FieldGrid::makeSmokeRepresentation(*this, root);
}

void
SIM_MatrixField::rebuildFields()
{
    const SIM_Options &o = getOptions();
    const UT_Vector3 div = getDivisions();
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    const float tol = (float)o.getOptionF("tol");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            SIM_RawField &f = *getField(r, c);
            const SIM_FieldSample sample = getVoxelSample(r, c);
            // Each component is judged alone. Going from center to edges keeps the three diagonal
            // components and resets the six others to 0. A different tolerance also resets a
            // component, even when its layout is unchanged.
            if (SIM_FieldGrid::hasLayout(f, sample, origin, size, div) &&
                SIM_FieldGrid::close(f.field()->getTolerance(), tol))
                continue;
            f.init(sample, origin, size, (int)div[0], (int)div[1], (int)div[2]);
            f.fieldNC()->constant(0.0f);
            f.fieldNC()->setTolerance(tol);
        }
}

void
SIM_MatrixField::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    for (SIM_RawField *f : myFields)
        f->fieldNC()->constant(0.0f);
}

void
SIM_MatrixField::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_MatrixField *other = static_cast<const SIM_MatrixField *>(
        SIM_Data::castConstPointerToType(source, "SIM_MatrixField"));
    if (!other)
        return;
    // The divisions are set before the voxels are assigned, so a rebuild they set off cannot clear
    // the copies. The assignment is between raw field objects, not pointers, so each data still
    // owns its own nine.
    getOptions().setOptionV3("div", other->getDivisions());
    for (int i = 0; i < 9; ++i)
        *myFields[i] = *other->myFields[i];
}

namespace
{
// Builds the nine packet names once, from "matx00field" to "matx22field": 11 characters and the
// terminator, which fit in 16. myNames points into myText of the same object, so a copied object
// would still point at the original's text.
struct simMatrixChannels
{
    simMatrixChannels()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                std::snprintf(myText[r * 3 + c], sizeof(myText[0]), "matx%d%dfield", r, c);
                myNames[r * 3 + c] = myText[r * 3 + c];
            }
    }
    char myText[9][16];
    const char *myNames[9];
};

const char *const *
simMatrixChannelNames()
{
    static const simMatrixChannels theChannels;
    return theChannels.myNames;
}
} // namespace

void
SIM_MatrixField::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    const UT_VoxelArrayF *arrays[9];
    for (int i = 0; i < 9; ++i)
        arrays[i] = myFields[i]->field();
    SIM_FieldPacket<float>::save(os, simMatrixChannelNames(), arrays, 9);
}

bool
SIM_MatrixField::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    // The voxel arrays are collected only after the rebuild, so that they have the layout of the
    // options when the packet fills them. Names and order must match saveSubclass.
    rebuildFields();
    UT_VoxelArrayF *arrays[9];
    for (int i = 0; i < 9; ++i)
        arrays[i] = myFields[i]->fieldNC();
    return SIM_FieldPacket<float>::load(is, simMatrixChannelNames(), arrays, 9);
}

int64
SIM_MatrixField::getMemorySizeSubclass() const
{
    int64 size = SIM_Data::getMemorySizeSubclass();
    for (const SIM_RawField *f : myFields)
        size += f->getMemoryUsage();
    return size;
}

void
SIM_MatrixField::optionChangedSubclass(const char *name)
{
    SIM_OptionsUser::optionChangedSubclass(name);
    // "tol" belongs here because rebuildFields compares the tolerance as well as the layout. The
    // null ends the list.
    static const char *const theKeys[] = {"div", "t", "size", "tol", nullptr};
    if (SIM_FieldGrid::isTriggerKey(name, theKeys))
        rebuildFields();
}

const SIM_DopDescription *
SIM_MatrixField::getMatrixFieldDopDescription()
{
    // The names, menu and templates are static because the description refers to them for as long
    // as it lives. The empty entries end the lists.
    static PRM_Name theTolName("tol", "Tolerance");
    static PRM_Name theSampleChoices[] = {PRM_Name("center", "Center"),
                                          PRM_Name("edges", "Edges"),
                                          PRM_Name("corner", "Corner"), PRM_Name()};
    static PRM_ChoiceList theSampleMenu(PRM_CHOICELIST_SINGLE, theSampleChoices);
    static const PRM_Template theOwn[] = {
        PRM_Template(PRM_FLT_J, 1, &theTolName, PRMzeroDefaults), PRM_Template()};
    static const std::vector<PRM_Template> theTemplates =
        SIM_FieldGrid::makeTemplates(&theSampleMenu, theOwn);
    static const SIM_DopDescription theDescription(true, "matrixfield", "Matrix Field",
                                                   "MatrixField", "SIM_MatrixField",
                                                   theTemplates.data());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_MatrixField, SIM_Data, "MatrixField",
                       getMatrixFieldDopDescription())
