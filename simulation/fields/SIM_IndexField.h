#ifndef SIM_INDEXFIELD_H
#define SIM_INDEXFIELD_H

// One 64-bit signed label per voxel of a regular grid in world space, laid
// out from the shared grid options (SIM_FieldGrid) plus an integer
// initialvalue.

#include "SIM_DataUtils.h"
#include "SIM_FieldGridUser.h"
#include "SIM_FieldSample.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector3.h"

class SIM_RawIndexField;
class SIM_ScalarField;
class SIM_VectorField;
class UT_BoundingBox;

class SIM_IndexField : public SIM_Data, public SIM_OptionsUser, public SIM_FieldGridUser
{
public:
    // The voxel array of labels (owned by the data).
    SIM_RawIndexField *getField() const { return myField; }
    // The label of the voxel holding world position pos (m).
    int64 getValue(const UT_Vector3 &pos) const;
    // The voxel nearest pos (m); false outside the array.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of a voxel; false outside the array.
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const;
    // The size (m) of one voxel, and the length (m) of its diagonal.
    UT_Vector3 getVoxelSize() const;
    float getVoxelDiameter() const;
    // Takes ownership of field in place of the current array (nothing for null or the same).
    void setField(SIM_RawIndexField *field);
    // Hands the array to the caller, leaving an empty one of its layout.
    SIM_RawIndexField *stealField();

    // The sample position from "voxelsample".
    SIM_FieldSample getVoxelSample() const;

    // Lays the array out anew from the options and fills it with "initialvalue" when the layout or
    // that value changed.
    void rebuildField();

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getIndexFieldDopDescription();

protected:
    explicit SIM_IndexField(const SIM_DataFactory *factory);
    ~SIM_IndexField() override;

    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;
    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(SIM_IndexField)

    SIM_RawIndexField *myField;
    int64 myLastInitialValue;
};

#endif
