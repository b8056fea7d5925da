#ifndef SIM_SCALARFIELD_H
#define SIM_SCALARFIELD_H

// One float per voxel of a regular grid in world space, laid out from the
// shared grid options (SIM_FieldGrid) plus initialvalue and tol.  The grid
// is re-laid (and its values discarded) when an option that shapes it
// changes and the layout or initial value really differs.

#include "GU_DetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_FieldGridUser.h"
#include "SIM_FieldSample.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector3.h"

class GU_Detail;
class SIM_RawField;
class SIM_RootData;
class SIM_VectorField;
class UT_BoundingBox;

class SIM_ScalarField : public SIM_Data, public SIM_OptionsUser, public SIM_FieldGridUser
{
public:
    // The voxel array (owned by the data).
    SIM_RawField *getField() const { return myField; }
    // The size (m) of one voxel, and the length (m) of its diagonal.
    const UT_Vector3 &getVoxelSize() const;
    float getVoxelDiameter() const;
    // The trilinear value at world position pos (m).
    float getValue(const UT_Vector3 &pos) const;
    // The gradient (value per m) at world position pos (m).
    UT_Vector3 getGradient(const UT_Vector3 &pos) const;
    // The voxel nearest pos (m); false outside the array.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of a voxel; false outside the array.
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const;

    // The sample position from "voxelsample".
    SIM_FieldSample getVoxelSample() const;

    // Moves the values along velocity (m/s) for timestep (s); nothing without a velocity.
    void advect(const SIM_VectorField *velocity, float timestep, const SIM_RawField *collision);
    // The same along a velocity callback; voxelsize (m) limits a substep.
    void advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                float voxelsize, const SIM_RawField *collision);
    // Collision kind 1 (copy); does not mark the data modified.
    void enforceBoundary(const SIM_ScalarField *collision, const SIM_ScalarField *boundary);

    // Takes ownership of field in place of the current array (nothing for null or the same).
    void setField(SIM_RawField *field);
    // The caller owns the returned field; an empty one of its layout stays.
    SIM_RawField *stealField();

    // Appends the field as one volume primitive named after the data; nothing for null gdp.
    void addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const;
    // New geometry holding that volume.
    GU_DetailHandle createSmokeRepresentation(const SIM_RootData &root) const;

    // Lays the array out anew from the options ("tol", "initialvalue") when the layout or those
    // changed.
    void rebuildField();

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getScalarFieldDopDescription();

protected:
    explicit SIM_ScalarField(const SIM_DataFactory *factory);
    ~SIM_ScalarField() override;

    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;
    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(SIM_ScalarField)

    SIM_RawField *myField;
    float myLastInitialValue;
};

#endif
