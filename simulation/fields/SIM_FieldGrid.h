#ifndef SIM_FIELDGRID_H
#define SIM_FIELDGRID_H

// The grid options every field type shares (uniformvoxels, twod,
// voxelplane, div, t, size, voxelsample) and the rules that turn them into
// divisions, size, origin and box.
//
// Divisions are always at least 1 and at most MAX_DIVISIONS (and the
// setting CORVANE_SIM_MAX_FIELD_AXIS) per axis; a layout of more than
// MAX_TILES tiles of 16^3, or of more voxels than the setting
// CORVANE_SIM_MAX_FIELD_VOXELS, halves its largest axis until it fits.  A division that is not a number counts as 1.  A
// uniformvoxels value outside 0..3 counts as 0 (non-square voxels).

#include "GU_DetailHandle.h"
#include "SIM_FieldSample.h"
#include "SYS_Types.h"
#include "UT_Vector3.h"

#include <cmath>
#include <string>
#include <vector>

class GU_Detail;
class PRM_ChoiceList;
class PRM_Template;
class SIM_Data;
class SIM_Options;
class SIM_RawField;
class SIM_RootData;
class UT_BoundingBox;

class SIM_FieldGrid
{
public:
    // The most divisions of one axis.
    static constexpr int MAX_DIVISIONS = 1 << 16;
    // The most 16^3 tiles of one layout.
    static constexpr int64 MAX_TILES = int64(1) << 18;

    // The master axis (0, 1, 2), or -1 for non-square voxels.
    static int getMasterAxis(const SIM_Options &options);
    // The divisions per axis, after the rules above.
    static UT_Vector3 getDivisions(const SIM_Options &options);
    // The size of the box (m), made to fit the divisions when the voxels are square.
    static UT_Vector3 getSize(const SIM_Options &options);
    // t - size / 2.
    static UT_Vector3 getOrigin(const SIM_Options &options);
    // The box (m) from getOrigin to getOrigin + getSize.
    static void getBBox(const SIM_Options &options, UT_BoundingBox &box);
    // The divisions truncated to integers.
    static void getResolution(const SIM_Options &options, int res[3]);
    // The sample of a scalar or index field's voxelsample menu value.
    static SIM_FieldSample getScalarSample(int64 menu);

    // Copies uniformvoxels, twod, voxelplane, div and size, in that order.
    static void matchOptions(SIM_Options &dst, const SIM_Options &src);
    // Sets the divisions, non-square voxels and no flattening.
    static void setDivisions(SIM_Options &options, const UT_Vector3 &div);
    // Sets the size (m), non-square voxels and no flattening.
    static void setSize(SIM_Options &options, const UT_Vector3 &size);
    // Null, or one of the null-ended keys.
    static bool isTriggerKey(const char *name, const char *const *keys);

    // A raw field (float or index) already laid out with these cells.
    template <typename Field>
    static bool hasLayout(const Field &field, SIM_FieldSample sample, const UT_Vector3 &origin,
                          const UT_Vector3 &size, const UT_Vector3 &div)
    {
        if (field.getSample() != sample)
            return false;
        for (int i = 0; i < 3; ++i)
            if (!close(field.getBBoxOrig()[i], origin[i]) ||
                !close(field.getBBoxSize()[i], size[i]) ||
                !close((float)field.getVoxelRes(i), div[i]))
                return false;
        return true;
    }
    // a and b within 1e-5.
    static bool close(float a, float b) { return std::fabs(a - b) <= 1e-5f; }

    // The common parameter rows, then the type's own, then the terminator.
    static std::vector<PRM_Template> makeTemplates(const PRM_ChoiceList *sampleMenu,
                                                   const PRM_Template *own);
    // The menu of voxelsample for scalar and index fields.
    static const PRM_ChoiceList *getScalarSampleMenu();

    // The data's own name below the root (empty when it has none).
    static void getDataName(const SIM_RootData &root, const SIM_Data &data,
                            std::string &name);
    // One volume primitive holding the field's voxels, named when the
    // primitive attribute "name" exists.
    static void addVolume(GU_Detail *gdp, const SIM_RawField &field, const std::string &name);
    // Adds the string primitive attribute "name" when it is missing.
    static void addNameAttribute(GU_Detail *gdp);
    // A handle owning a new geometry holding field's smoke representation.
    template <typename Field>
    static GU_DetailHandle makeSmokeRepresentation(const Field &field, const SIM_RootData &root)
    {
        GU_Detail *gdp = newDetail();
        field.addSmokeRepresentation(root, gdp);
        GU_DetailHandle handle;
        handle.allocateAndSet(gdp, true);
        return handle;
    }

private:
    static GU_Detail *newDetail();
};

#endif
