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
    // The option's value, def when the options do not have it.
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

    // The world position (m) of a voxel, false outside; the colour at a world position; the value
    // there.
    typedef std::function<bool(int, int, int, UT_Vector3 &)> IndexToPos;
    typedef std::function<UT_Vector3(const UT_Vector3 &)> ColorAt;
    typedef std::function<float(const UT_Vector3 &)> ValueAt;
    // The ramp colour ("guidevismode") of the value over "guiderange".
    static ColorAt rampOf(const SIM_Options &o, const ValueAt &value);
    // The plane slice of the options ("guideplane", "guideplanepos"): a
    // res[a] x res[b] mesh whose points sit at voxel sample positions with
    // the plane position on the fixed axis, coloured in their "Cd"; then,
    // with usebox, the box guide coloured on its points.
    static void planeGuide(GU_Detail *gdp, const SIM_Options &o, const int res[3],
                           const IndexToPos &indexToPos, const ColorAt &colorAt,
                           const UT_BoundingBox &box, const int hash[3], const UT_Vector3 &color,
                           bool usebox);
    // Polygonises the density over the box grown by one voxel with
    // 2 (res + 1) divisions per axis, the new primitives in the colour;
    // then, with usebox, the (ungrown) box guide coloured on primitives.
    static void isoGuide(GU_Detail *gdp, fpreal32 (*density)(const UT_Vector3 &),
                         const UT_BoundingBox &box, const int res[3], const int hash[3],
                         const UT_Vector3 &color, bool usebox);
    // The bounding-box guide with the hash divisions, coloured on its
    // points or on its primitives (adding the colour attribute).
    static void boxGuide(GU_Detail *gdp, const UT_BoundingBox &box, const int hash[3],
                         const UT_Vector3 &color, bool onpoints);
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
    // The four ramps; the four ramps and a colour per index.
    static PRM_ChoiceList rampMenu;
    static PRM_ChoiceList uniqueMenu;
};

#endif
