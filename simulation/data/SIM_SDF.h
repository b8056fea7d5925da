#ifndef SIM_SDF_H
#define SIM_SDF_H

// A signed-distance volume of the geometry data above it, built on demand
// (an alternate representation) with the parameters of its options.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector3.h"

class GU_SDF;
class SIM_Geometry;
template <typename T> class UT_VoxelMipMap;

class SIM_SDF : public SIM_Data, public SIM_OptionsUser
{
public:
    // Both bring the representation up to date first.
    const GU_SDF &getSDF() const;
    const UT_VoxelMipMap<float> *getMipMap() const;
    void setSDF(GU_SDF *sdf);
    // The caller owns the returned volume; an empty one takes its place.
    GU_SDF *stealSDF();
    // Builds from the geometry (placed by its transform); an empty volume
    // over (-1, -1, -1) .. (1, 1, 1) without geometry.
    void buildSDF(const SIM_Geometry *geometry);

    // The distance of the volume being drawn.
    static fpreal32 pointDensity(const UT_Vector3 &pos);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSDFDopDescription();

protected:
    explicit SIM_SDF(const SIM_DataFactory *factory);
    ~SIM_SDF() override;

    void initializeSubclass() override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    // One guide for every root data that shows it.
    SIM_Guide *createGuideObjectSubclass() const override;
    int64 getMemorySizeSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    SIM_DECLARE_DATATYPE(SIM_SDF)

    void deleteMipMap();

    GU_SDF *mySDF;
    UT_VoxelMipMap<float> *myMipMap;
};

#endif
