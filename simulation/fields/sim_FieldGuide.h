#ifndef SIM_FIELDGUIDE_H
#define SIM_FIELDGUIDE_H

// Pieces the field visualisations share: option reads with fallbacks,
// ramp colours, the plane slice and the iso-surface.

#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "SYS_Types.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"

#include <functional>

class GU_Detail;
class SIM_Options;
class UT_BoundingBox;

class sim_FieldGuide
{
public:
    static bool getB(const SIM_Options &o, const char *name, bool def);
    static int64 getI(const SIM_Options &o, const char *name, int64 def);
    static fpreal64 getF(const SIM_Options &o, const char *name, fpreal64 def);
    static UT_Vector2 getV2(const SIM_Options &o, const char *name, const UT_Vector2 &def);
    static UT_Vector3 getV3(const SIM_Options &o, const char *name, const UT_Vector3 &def);

    // The ramp colour of a "guidevismode" value (0..3; others use ramp 0).
    static UT_Vector3 rampColor(int64 mode, float t);
    // (v - lo) / (hi - lo); with equal (or non-finite) ends a step at lo:
    // 0 below or at lo, 1 above it.
    static float rampParm(float v, float lo, float hi);
    // The fixed axis of a "guideplane" value (0 XY, 1 YZ, 2 ZX, others
    // clamped to that range) and the two mesh axes after it.
    static int planeAxes(int64 plane, int &a, int &b);

    typedef std::function<bool(int, int, int, UT_Vector3 &)> IndexToPos;
    typedef std::function<UT_Vector3(const UT_Vector3 &)> ColorAt;
    // A res[a] x res[b] mesh on the plane through pos; every point sits at
    // a voxel's sample position with pos on the fixed axis and takes the
    // colour of the value there in its point "Cd".
    static void buildPlane(GU_Detail *gdp, const int res[3], int64 plane, const UT_Vector3 &pos,
                           const IndexToPos &indexToPos, const ColorAt &colorAt);
    // Polygonises the density over the box grown by one voxel with
    // 2 (res + 1) divisions per axis; the new primitives take the colour.
    static void buildIsoSurface(GU_Detail *gdp, fpreal32 (*density)(const UT_Vector3 &),
                                const UT_BoundingBox &box, const int res[3],
                                const UT_Vector3 &color);
    // Writes the colour at a float attribute offset of a record.
    static void setColor(void *record, int offset, const UT_Vector3 &c);

    // Guide parameters every field visualisation shares.
    static PRM_Name useplaneName;
    static PRM_Name planeName;
    static PRM_Name planeposName;
    static PRM_Name vismodeName;
    static PRM_Name rangeName;
    static PRM_Name isoName;
    static PRM_Default rangeDefaults[2];
    // The four ramps.
    static PRM_ChoiceList rampMenu;
};

#endif
