#ifndef PRM_SHARED_H
#define PRM_SHARED_H

// The parameter library's shared names, defaults, ranges and menus.  The
// default tables hold four equal entries (one per component of any vector
// up to four), the axis tables three.  All are constant-initialised: they
// may be used from any static initialiser.

#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"

// Defaults.
extern PRM_Default PRMzeroDefaults[];
extern PRM_Default PRMoneDefaults[];
extern PRM_Default PRMtwoDefaults[];
extern PRM_Default PRMtenDefaults[];
extern PRM_Default PRM20Defaults[];
extern PRM_Default PRM90Defaults[];
extern PRM_Default PRMpointOneDefaults[];
extern PRM_Default PRMpointFiveDefaults[];
extern PRM_Default PRMxaxisDefaults[];
extern PRM_Default PRMyaxisDefaults[];
extern PRM_Default PRMzaxisDefaults[];
// A small length for fitting tolerances (0.01).
extern PRM_Default PRMfitToleranceDefault;

// Ranges.
extern PRM_Range PRMunitRange;        // 0 .. 1, slider only
extern PRM_Range PRMangleRange;       // -180 .. 180 degrees, slider only
extern PRM_Range PRMhalfAngleRange;   // 0 .. 180 degrees, held
extern PRM_Range PRMnonNegativeRange; // held at 0, slider to 10
extern PRM_Range PRMpositiveRange;    // held at 0.0001, slider to 10
extern PRM_Range PRMsofttoggleRange;  // 0 .. 1, held
extern PRM_Range PRMrulerRange;       // 0 .. 10, slider only
extern PRM_Range PRMscaleRange;       // -1 .. 1, slider only
extern PRM_Range PRMuscaleRange;      // held at 0, slider to 10
extern PRM_Range PRMradiusRange;      // held at 0, slider to 10
extern PRM_Range PRMdivision0Range;   // held at 0, slider to 10
extern PRM_Range PRMexpRange;         // held at 0, slider to 10
extern PRM_Range PRMtoleranceRange;   // held at 0, slider to 1

// Names.  The transform names are what OP_Options::getTransformFromOptions
// reads: "trs" (menu PRMtrsMenu), "xyz" (menu PRMxyzMenu), "t", "r"
// (degrees), "s", "p" and "scale".
extern PRM_Name PRMradiusName;   // "radius"
extern PRM_Name PRMswitcherName; // "stdswitcher"
extern PRM_Name PRMtrsName;      // "trs"
extern PRM_Name PRMxyzName;      // "xyz"
extern PRM_Name PRMxlateName;    // "t"
extern PRM_Name PRMrotName;      // "r"
extern PRM_Name PRMscaleName;    // "s"
extern PRM_Name PRMpivotName;    // "p"
extern PRM_Name PRMuscaleName;   // "scale"

// Menus (single choice; ordinals store the item index).
// Transform order, item 0 first: srt str rst rts tsr trs.
extern PRM_ChoiceList PRMtrsMenu;
// Rotation order, item 0 first: xyz xzy yxz yzx zxy zyx.
extern PRM_ChoiceList PRMxyzMenu;
// Planes, item 0 first: xy yz zx.
extern PRM_ChoiceList PRMplaneMenu;

#endif
