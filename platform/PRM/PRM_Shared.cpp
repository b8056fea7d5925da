/*
 * Defines the defaults, ranges, names and menus that templates point at. Templates and menus keep
 * only pointers to these objects, so a change to one reaches every template that uses it. The
 * constexpr constructors with constant arguments let them be set up before any dynamic initialiser
 * runs.
 */
#include "PRM_Shared.h"

// PRM_Template::getDefault does not check the upper end of a table, so a template's vector size
// must not exceed the entries here.
PRM_Default PRMzeroDefaults[] = {PRM_Default(0), PRM_Default(0), PRM_Default(0), PRM_Default(0)};
PRM_Default PRMoneDefaults[] = {PRM_Default(1), PRM_Default(1), PRM_Default(1), PRM_Default(1)};
PRM_Default PRMtwoDefaults[] = {PRM_Default(2), PRM_Default(2), PRM_Default(2), PRM_Default(2)};
PRM_Default PRMtenDefaults[] = {PRM_Default(10), PRM_Default(10), PRM_Default(10),
                                PRM_Default(10)};
PRM_Default PRM20Defaults[] = {PRM_Default(20), PRM_Default(20), PRM_Default(20), PRM_Default(20)};
PRM_Default PRM90Defaults[] = {PRM_Default(90), PRM_Default(90), PRM_Default(90), PRM_Default(90)};
PRM_Default PRMpointOneDefaults[] = {PRM_Default(0.1), PRM_Default(0.1), PRM_Default(0.1),
                                     PRM_Default(0.1)};
PRM_Default PRMpointFiveDefaults[] = {PRM_Default(0.5), PRM_Default(0.5), PRM_Default(0.5),
                                      PRM_Default(0.5)};
PRM_Default PRMxaxisDefaults[] = {PRM_Default(1), PRM_Default(0), PRM_Default(0)};
PRM_Default PRMyaxisDefaults[] = {PRM_Default(0), PRM_Default(1), PRM_Default(0)};
PRM_Default PRMzaxisDefaults[] = {PRM_Default(0), PRM_Default(0), PRM_Default(1)};
// A single object, not a table: its address serves component 0 only.
PRM_Default PRMfitToleranceDefault(0.01);

// A UI bound lacks the PRM bit, so clamp ignores it and 1.5 stays 1.5.
PRM_Range PRMunitRange(PRM_RANGE_UI, 0, PRM_RANGE_UI, 1);
PRM_Range PRMangleRange(PRM_RANGE_UI, -180, PRM_RANGE_UI, 180);
// RESTRICTED includes the PRM bit at both ends: 200 becomes 180 and -5 becomes 0.
PRM_Range PRMhalfAngleRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_RESTRICTED, 180);
PRM_Range PRMnonNegativeRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
// Mixed bounds: 0 is raised to 0.0001, while 25 passes the slider's 10 unchanged.
PRM_Range PRMpositiveRange(PRM_RANGE_RESTRICTED, 0.0001, PRM_RANGE_UI, 10);
PRM_Range PRMsofttoggleRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_RESTRICTED, 1);
PRM_Range PRMrulerRange(PRM_RANGE_UI, 0, PRM_RANGE_UI, 10);
PRM_Range PRMscaleRange(PRM_RANGE_UI, -1, PRM_RANGE_UI, 1);
PRM_Range PRMuscaleRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
PRM_Range PRMradiusRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
PRM_Range PRMdivision0Range(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
PRM_Range PRMexpRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
PRM_Range PRMtoleranceRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 1);

PRM_Name PRMradiusName("radius", "Radius");
PRM_Name PRMswitcherName("stdswitcher", "Switcher");
PRM_Name PRMtrsName("trs", "Transform Order");
PRM_Name PRMxyzName("xyz", "Rotate Order");
PRM_Name PRMxlateName("t", "Translate");
PRM_Name PRMrotName("r", "Rotate");
PRM_Name PRMscaleName("s", "Scale");
PRM_Name PRMpivotName("p", "Pivot");
PRM_Name PRMuscaleName("scale", "Uniform Scale");

// Ordinals store the position in this table, so "rst" is 2; reordering or inserting items would
// change what stored values mean. The final empty name is the end marker that every scan of the
// list relies on.
static PRM_Name theTrsChoices[] = {
    PRM_Name("srt", "Scale Rot Trans"), PRM_Name("str", "Scale Trans Rot"),
    PRM_Name("rst", "Rot Scale Trans"), PRM_Name("rts", "Rot Trans Scale"),
    PRM_Name("tsr", "Trans Scale Rot"), PRM_Name("trs", "Trans Rot Scale"), PRM_Name()};
static PRM_Name theXyzChoices[] = {PRM_Name("xyz", "Rx Ry Rz"), PRM_Name("xzy", "Rx Rz Ry"),
                                   PRM_Name("yxz", "Ry Rx Rz"), PRM_Name("yzx", "Ry Rz Rx"),
                                   PRM_Name("zxy", "Rz Rx Ry"), PRM_Name("zyx", "Rz Ry Rx"),
                                   PRM_Name()};
static PRM_Name thePlaneChoices[] = {PRM_Name("xy", "XY Plane"), PRM_Name("yz", "YZ Plane"),
                                     PRM_Name("zx", "ZX Plane"), PRM_Name()};

PRM_ChoiceList PRMtrsMenu(PRM_CHOICELIST_SINGLE, theTrsChoices);
PRM_ChoiceList PRMxyzMenu(PRM_CHOICELIST_SINGLE, theXyzChoices);
PRM_ChoiceList PRMplaneMenu(PRM_CHOICELIST_SINGLE, thePlaneChoices);
