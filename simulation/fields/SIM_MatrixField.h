#ifndef SIM_MATRIXFIELD_H
#define SIM_MATRIXFIELD_H

// A 3x3 matrix per grid location, one raw field per component (row-major,
// component (r, c) is element 3r + c).  With "edges" sampling the
// off-diagonal components sit on the cell edges along the third axis.

#include "GU_DetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_FieldGridUser.h"
#include "SIM_FieldSample.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

class GU_Detail;
class SIM_RawField;
class SIM_RootData;
class SIM_ScalarField;
class SIM_VectorField;
class UT_BoundingBox;

class SIM_MatrixField : public SIM_Data, public SIM_OptionsUser, public SIM_FieldGridUser
{
public:
    // The voxel array of component (row, col) (owned by the data).
    SIM_RawField *getField(int row, int col) const { return myFields[row * 3 + col]; }
    // The trilinear value at world position pos (m).
    UT_Matrix3 getValue(const UT_Vector3 &pos) const;
    // The value at the centre of cell (x, y, z), and adding to it.
    UT_Matrix3 getCellValue(int x, int y, int z) const;
    void addToCell(int x, int y, int z, const UT_Matrix3 &value);
    // Moves the nine components along velocity (m/s) for timestep (s); nothing without a velocity.
    void advect(const SIM_VectorField *velocity, float timestep, const SIM_RawField *collision);
    // The same along a velocity callback; voxelsize (m) limits a substep.
    void advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                float voxelsize, const SIM_RawField *collision);
    // Sets the components inside collision to boundary's (0 without it), then the side boundaries.
    void enforceBoundary(const SIM_ScalarField *collision, const SIM_MatrixField *boundary);
    // The voxel of a component nearest pos (m); false outside the array.
    bool posToIndex(int row, int col, const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of a voxel of a component; false outside the array.
    bool indexToPos(int row, int col, int x, int y, int z, UT_Vector3 &pos) const;
    // The voxel size (m) of a component, and the length (m) of its diagonal.
    const UT_Vector3 &getVoxelSize(int row, int col) const;
    float getVoxelDiameter(int row, int col) const;
    // Takes ownership of field as a component's array (nothing for null or the same).
    void setField(int row, int col, SIM_RawField *field);
    // Hands a component's array to the caller, leaving an empty one of its layout.
    SIM_RawField *stealField(int row, int col);

    // The sample position of a component's voxels.
    SIM_FieldSample getVoxelSample(int row, int col) const;

    // Appends one volume primitive per component to gdp, named after the data ("Stressxy"); nothing
    // for null gdp.
    void addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const;
    // New geometry holding those volumes.
    GU_DetailHandle createSmokeRepresentation(const SIM_RootData &root) const;

    // Lays the components out anew from the options when the layout changed.
    void rebuildFields();

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getMatrixFieldDopDescription();

protected:
    explicit SIM_MatrixField(const SIM_DataFactory *factory);
    ~SIM_MatrixField() override;

    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;
    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(SIM_MatrixField)

    SIM_RawField *myFields[9];
};

#endif
