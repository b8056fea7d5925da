#ifndef SIM_VECTORFIELD_H
#define SIM_VECTORFIELD_H

// A three-component vector per grid location, one raw field per component;
// with "faces" sampling the components sit on the faces perpendicular to
// their own axis (a staggered grid).  The grid comes from the shared grid
// options (SIM_FieldGrid) plus closedends, direction and tol.

#include "GU_DetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_FieldGridUser.h"
#include "SIM_FieldSample.h"
#include "SIM_OptionsUser.h"
#include "UT_DMatrix3.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector3.h"

#include <functional>
#include <tuple>

class GU_Detail;
class SIM_RawField;
class SIM_RawIndexField;
class SIM_RootData;
class SIM_ScalarField;
class UT_BoundingBox;
// Voxel arrays of labels, for the region lists of the pressure solve.
template <typename T> class UT_VoxelArray;

// A vector per voxel: one scalar array per component, each with its own sample position.
class SIM_VectorField : public SIM_Data, public SIM_OptionsUser, public SIM_FieldGridUser
{
public:
    // The voxel array of one component (owned by the data).
    SIM_RawField *getField(int axis) const { return myFields[axis]; }
    // The voxel size (m) of a component, and the length (m) of its diagonal.
    const UT_Vector3 &getVoxelSize(int axis) const;
    float getVoxelDiameter(int axis) const;
    // The voxel of a component nearest pos (m); false outside the array.
    bool posToIndex(int axis, const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of a voxel of a component; false outside the array.
    bool indexToPos(int axis, int x, int y, int z, UT_Vector3 &pos) const;
    // Takes ownership of field as a component's array (nothing for null or the same).
    void setField(int axis, SIM_RawField *field);
    // Hands a component's array to the caller, leaving an empty one of its layout.
    SIM_RawField *stealField(int axis);

    // The trilinear value at world position pos (m), each component from its own array.
    UT_Vector3 getValue(const UT_Vector3 &pos) const;
    // Row i: the gradient of component i.
    UT_DMatrix3 getGradient(const UT_Vector3 &pos) const;
    UT_Vector3 getCellValue(int x, int y, int z) const;
    void addToCell(int x, int y, int z, const UT_Vector3 &value);

    // Moves a point through this velocity for the time given.
    void advect(UT_Vector3 &pos, float time) const;
    void advectMidpoint(UT_Vector3 &pos, float time) const;
    // Advects the three components; the velocity may be this field.
    void advect(const SIM_VectorField *velocity, float timestep, const SIM_RawField *collision);
    void advect(UT_Vector3 (*getVelocity)(const UT_Vector3 &, int), float timestep,
                float voxelsize, const SIM_RawField *collision);
    // Collision kind 2 (fixed value from boundary's components).
    void enforceBoundary(const SIM_ScalarField *collision, const SIM_VectorField *boundary);

    // The sample position of a component's voxels.
    SIM_FieldSample getVoxelSample(int axis) const;

    // ---- pressure projection
    // Face-sampled fields get the full solve, centre-sampled ones a plain
    // Poisson solve; any other sampling is left alone.  Every pointer may
    // be null.
    void projectToNonDivergent(const SIM_RawField *surface, const SIM_RawField *collision,
                               SIM_RawField *pressureOut, bool preserveBubble,
                               const SIM_RawField *goalDivergence,
                               SIM_RawIndexField *componentsOut);
    void projectToNonDivergentFace(const SIM_RawField *surface, const SIM_RawField *collision,
                                   SIM_RawField *pressureOut, bool preserveBubble,
                                   const SIM_RawField *goalDivergence,
                                   SIM_RawIndexField *componentsOut);
    // The Poisson solve of centre-sampled fields: pressure from the divergence, its gradient taken
    // off.
    void projectToNonDivergentCenter(const SIM_RawField *collision);
    // The central-difference divergence (1/s) of centre-sampled components, over a new
    // centre-sampled field.
    void buildDivergenceCenter(SIM_RawField &divergence) const;
    // Job body: takes the pressure's gradient off the faces of component axis that index numbers;
    // 0.
    int applyPressureGradientFacePartial(int axis, const SIM_RawField *pressure,
                                         const SIM_RawIndexField *index,
                                         const UT_JobInfo &info);
    // The packed arguments of applyPressureGradientFacePartial.
    typedef std::tuple<int, const SIM_RawField *, const SIM_RawIndexField *> GradientArgs;
    // applyPressureGradientFacePartial taking its arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(applyPressureGradientFace, GradientArgs)
    // Removes the mean divergence of the cells of one region (all cells
    // when components is null; only liquid cells with a surface).
    void distributeBoundaryDivergenceToVolumeFace(SIM_RawField &divergence,
                                                  const SIM_RawField *surface, int component,
                                                  const SIM_RawIndexField *components);
    // Whether a region has a liquid cell beside a free (non-collider) air cell.
    bool hasSurfaceCell(SIM_RawField &divergence, const SIM_RawField *surface,
                        const SIM_RawField *collision, int component,
                        const SIM_RawIndexField &components) const;
    // Spreads the divergence of one region over its liquid cells beside free air; nothing without
    // surface or collision.
    void distributeBoundaryDivergenceToSurfaceFace(SIM_RawField &divergence,
                                                   const SIM_RawField *surface,
                                                   const SIM_RawField *collision, int component,
                                                   const UT_VoxelArray<long long> &components);

    // ---- collision velocity boundary (face-sampled fields only)
    // The collider's velocity (m/s) at a world position (m).
    typedef UT_Vector3 (*VelocityCallback)(const UT_Vector3 &, void *);
    // The collider's physical parameters at a world position (m).
    typedef void (*PhysParmCallback)(const UT_Vector3 &, void *, float &, float &, float &);
    // Sets the faces inside collision to the collider's velocity (m/s); nothing unless every
    // component is face-sampled.
    void enforceVelBoundary(const SIM_ScalarField *collision, VelocityCallback getVelocity,
                            void *velocityData, PhysParmCallback getPhysParms,
                            void *physParmData);

    // Appends one volume primitive per component, named after the data ("velx"); nothing for null
    // gdp.
    void addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const;
    // New geometry holding those volumes.
    GU_DetailHandle createSmokeRepresentation(const SIM_RootData &root) const;

    // Lays the components out anew from the options when the layout changed.
    void rebuildFields();

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getVectorFieldDopDescription();

protected:
    explicit SIM_VectorField(const SIM_DataFactory *factory);
    ~SIM_VectorField() override;

    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;
    void optionChangedSubclass(const char *name) override;

    SIM_DECLARE_DATATYPE(SIM_VectorField)

    // Fills a new field matched to each component from the old one, then
    // puts the new ones in place.
    void replaceComponents(const std::function<void(SIM_RawField &, const SIM_RawField *)> &fill);

    SIM_RawField *myFields[3];
};

#endif
