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
    SIM_RawField *getField(int row, int col) const { return myFields[row * 3 + col]; }
    UT_Matrix3 getValue(const UT_Vector3 &pos) const;
    UT_Matrix3 getCellValue(int x, int y, int z) const;
    void addToCell(int x, int y, int z, const UT_Matrix3 &value);
    void advect(const SIM_VectorField *velocity, float timestep, const SIM_RawField *collision);
    void advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                float voxelsize, const SIM_RawField *collision);
    void enforceBoundary(const SIM_ScalarField *collision, const SIM_MatrixField *boundary);
    bool posToIndex(int row, int col, const UT_Vector3 &pos, int &x, int &y, int &z) const;
    bool indexToPos(int row, int col, int x, int y, int z, UT_Vector3 &pos) const;
    const UT_Vector3 &getVoxelSize(int row, int col) const;
    float getVoxelDiameter(int row, int col) const;
    void setField(int row, int col, SIM_RawField *field);
    SIM_RawField *stealField(int row, int col);

    SIM_FieldSample getVoxelSample(int row, int col) const;

    void addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const;
    GU_DetailHandle createSmokeRepresentation(const SIM_RootData &root) const;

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
