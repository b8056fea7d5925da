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
#include "UT_Vector3.h"

#include <functional>
#include <tuple>

class GU_Detail;
class SIM_RawField;
class SIM_RawIndexField;
class SIM_RootData;
class SIM_ScalarField;
class UT_BoundingBox;
class UT_JobInfo;
template <typename T> class UT_VoxelArray;

class SIM_VectorField : public SIM_Data, public SIM_OptionsUser, public SIM_FieldGridUser
{
public:
    SIM_RawField *getField(int axis) const { return myFields[axis]; }
    const UT_Vector3 &getVoxelSize(int axis) const;
    float getVoxelDiameter(int axis) const;
    bool posToIndex(int axis, const UT_Vector3 &pos, int &x, int &y, int &z) const;
    bool indexToPos(int axis, int x, int y, int z, UT_Vector3 &pos) const;
    void setField(int axis, SIM_RawField *field);
    SIM_RawField *stealField(int axis);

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
    void projectToNonDivergentCenter(const SIM_RawField *collision);
    void buildDivergenceCenter(SIM_RawField &divergence) const;
    int applyPressureGradientFacePartial(int axis, const SIM_RawField *pressure,
                                         const SIM_RawIndexField *index,
                                         const UT_JobInfo &info);
    typedef std::tuple<int, const SIM_RawField *, const SIM_RawIndexField *> GradientArgs;
    int applyPressureGradientFaceInvokePartial(const GradientArgs &args,
                                               const UT_JobInfo &info);
    // Removes the mean divergence of the cells of one region (all cells
    // when components is null; only liquid cells with a surface).
    void distributeBoundaryDivergenceToVolumeFace(SIM_RawField &divergence,
                                                  const SIM_RawField *surface, int component,
                                                  const SIM_RawIndexField *components);
    // Whether a region has a liquid cell beside a free (non-collider) air cell.
    bool hasSurfaceCell(SIM_RawField &divergence, const SIM_RawField *surface,
                        const SIM_RawField *collision, int component,
                        const SIM_RawIndexField &components) const;
    void distributeBoundaryDivergenceToSurfaceFace(SIM_RawField &divergence,
                                                   const SIM_RawField *surface,
                                                   const SIM_RawField *collision, int component,
                                                   const UT_VoxelArray<long long> &components);

    // ---- collision velocity boundary (face-sampled fields only)
    typedef UT_Vector3 (*VelocityCallback)(const UT_Vector3 &, void *);
    typedef void (*PhysParmCallback)(const UT_Vector3 &, void *, float &, float &, float &);
    void enforceVelBoundary(const SIM_ScalarField *collision, VelocityCallback getVelocity,
                            void *velocityData, PhysParmCallback getPhysParms,
                            void *physParmData);

    void addSmokeRepresentation(const SIM_RootData &root, GU_Detail *gdp) const;
    GU_DetailHandle createSmokeRepresentation(const SIM_RootData &root) const;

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
