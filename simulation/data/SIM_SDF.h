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
    // Made by the data factory only.
    explicit SIM_SDF(const SIM_DataFactory *factory);
    ~SIM_SDF() override;

    // SIM_Data's hooks: the volume set to 1 everywhere and the mip map dropped; the volume saved
    // and loaded (false on a bad stream); its guide drawn on a "div" grid.
    void initializeSubclass() override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    // One guide for every root data that shows it.
    SIM_Guide *createGuideObjectSubclass() const override;
    // The bytes held with the volume and mip map; derived from its geometry, from which it is
    // built.
    int64 getMemorySizeSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_SDF)

    // Frees the mip map.
    void deleteMipMap();

    // The volume (owned) and its mip map (owned; null: none).
    GU_SDF *mySDF;
    UT_VoxelMipMap<float> *myMipMap;
};

#endif
