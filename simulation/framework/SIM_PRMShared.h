#ifndef SIM_PRMSHARED_H
#define SIM_PRMSHARED_H

// Parameter names, defaults, menus and ranges shared by the data types.

#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_DisableList.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Template.h"

// Names of the parameters ("token", "Label"), by what they set.  Activation, blending and
// switching of solvers and data: "active", "blenddataname", "blendfactorsroot", "matchbyname",
// "blend" (0 to 1), "useblendeddata", "switch", "switchvaluename", "defswitchvalue",
// "primarysolver".
extern PRM_Name SIMactiveName;
extern PRM_Name SIMblenddatanameName;
extern PRM_Name SIMblendfactorsrootnameName;
extern PRM_Name SIMmatchbynameName;
extern PRM_Name SIMblendfactorName;
extern PRM_Name SIMuseblendeddataName;
extern PRM_Name SIMswitchvalueName;
extern PRM_Name SIMswitchvaluenameName;
extern PRM_Name SIMdefaultswitchvalueName;
extern PRM_Name SIMprimarysolverName;
// Colliders: "colliderlabel", "reverseobjectroles", "priority".
extern PRM_Name SIMcolliderlabelName;
extern PRM_Name SIMreverseobjectrolesName;
extern PRM_Name SIMpriorityName;
// What a geometry is used for: "display", "render", "showguide".
extern PRM_Name SIMisForDisplayName;
extern PRM_Name SIMisForRenderName;
extern PRM_Name SIMshowguideName;
// Position and motion: "positionpath", "t" position (m), "p" pivot (m), "r" rotation (degrees),
// "vel" velocity (m/s), "angvel" angular velocity (degrees/s), "poscompositeop".
extern PRM_Name SIMpositionpathName;
extern PRM_Name SIMpositionName;
extern PRM_Name SIMpivotName;
extern PRM_Name SIMrotationName;
extern PRM_Name SIMvelocityName;
extern PRM_Name SIMangvelocityName;
extern PRM_Name SIMposcompositeopName;
// Surface properties: "friction" and "dynamicfriction" (no unit), "bounce" (no unit),
// "temperature".
extern PRM_Name SIMfrictionName;
extern PRM_Name SIMdynamicfrictionName;
extern PRM_Name SIMbounceName;
extern PRM_Name SIMtemperatureName;
// Forces: "flux" (N/m^2), "forcescale" and "torquescale" (no unit), "forceattribname",
// "torqueattribname", "usemaxdistance", "force" (N), "torque" (N m), "direction", "coneangle" and
// "falloffangle" (degrees), "falloff", "maxdistance" (m).
extern PRM_Name SIMfluxName;
extern PRM_Name SIMforcescaleName;
extern PRM_Name SIMtorquescaleName;
extern PRM_Name SIMforceattribnameName;
extern PRM_Name SIMtorqueattribnameName;
extern PRM_Name SIMusemaxdistanceName;
extern PRM_Name SIMforceName;
extern PRM_Name SIMtorqueName;
extern PRM_Name SIMdirectionName;
extern PRM_Name SIMconeangleName;
extern PRM_Name SIMfalloffangleName;
extern PRM_Name SIMfalloffName;
extern PRM_Name SIMmaxdistanceName;
// Constraints and anchors: "condof", "condir", "useworldspacepos", "worldspacepos" (m),
// "orientattribname", "upattribname", "outattribname", "idattribname", "objectaxis".
extern PRM_Name SIMconDofName;
extern PRM_Name SIMconDirName;
extern PRM_Name SIMuseworldspaceposName;
extern PRM_Name SIMworldspaceposName;
extern PRM_Name SIMorientattribnameName;
extern PRM_Name SIMupattribnameName;
extern PRM_Name SIMoutattribnameName;
extern PRM_Name SIMidattribnameName;
extern PRM_Name SIMobjectaxisName;
// Springs: "strength" (N/m), "restlength" (m), "damping" (N s/m).
extern PRM_Name SIMstrengthName;
extern PRM_Name SIMrestLengthName;
extern PRM_Name SIMdampingName;
// Anchors on geometry: "point", "pointid", "pointnum", "primitive", "primuv", "offset" (m).
extern PRM_Name SIMpointName;
extern PRM_Name SIMpointidName;
extern PRM_Name SIMpointnumberName;
extern PRM_Name SIMprimitiveName;
extern PRM_Name SIMprimUVName;
extern PRM_Name SIMoffsetName;
// Copies between data: "attributename", "index", "srcdata", "destdata", "interp".
extern PRM_Name SIMattributenameName;
extern PRM_Name SIMindexName;
extern PRM_Name SIMsourcedataName;
extern PRM_Name SIMdestinationdataName;
extern PRM_Name SIMinterpolationName;
// Render parameters: "surfaceshop", "propertyshop", "materialshop", "display", "render",
// "color".
extern PRM_Name SIMsurfaceshopName;
extern PRM_Name SIMpropertyshopName;
extern PRM_Name SIMmaterialshopName;
extern PRM_Name SIMfordisplayName;
extern PRM_Name SIMforrenderName;
extern PRM_Name SIMcolorName;
// Noise: "scalarnoise", "minvalue", "maxvalue", "frequency" (1/m), "fractaldepth",
// "roughness", "attenuation", "seed", "noisetype".
extern PRM_Name SIMscalarnoiseName;
extern PRM_Name SIMminvalueName;
extern PRM_Name SIMmaxvalueName;
extern PRM_Name SIMfrequencyName;
extern PRM_Name SIMfractaldepthName;
extern PRM_Name SIMroughnessName;
extern PRM_Name SIMattenuationName;
extern PRM_Name SIMseedName;
extern PRM_Name SIMnoisetypeName;
// Volumes and links: "collidemaxiter", "treatassdf", "scale", "invert", "object",
// "showobjectlink".
extern PRM_Name SIMcollideMaxIterName;
extern PRM_Name SIMtreatassdfName;
extern PRM_Name SIMscaleName;
extern PRM_Name SIMinvertsignName;
extern PRM_Name SIMobjectName;
extern PRM_Name SIMshowObjectLinkName;
// Defaults of the names above ("Default" suffix), menus of choices ("Choices" with their
// "Menu"), ranges ("Range") and the disabling rule of the guide parameters.
extern PRM_Default SIMblenddatanameDefault;
extern PRM_Default SIMblendfactorsrootnameDefault;
extern PRM_Default SIMswitchvaluenameDefault;
extern PRM_Default SIMcolliderlabelDefault;
extern PRM_Name SIMcolliderlabelChoices[];
extern PRM_ChoiceList SIMcolliderlabelMenu;
extern PRM_Default SIMpriorityDefault;
extern PRM_DisableList SIMwhennoshowguideDisable;
extern PRM_Default SIMpositionpathDefault;
extern PRM_Name SIMposcompositeopChoices[];
extern PRM_ChoiceList SIMposcompositeopMenu;
extern PRM_Range SIMfrictionRange;
extern PRM_Range SIMdynamicfrictionRange;
extern PRM_Range SIMtemperatureRange;
extern PRM_Default SIMforceattribnameDefault;
extern PRM_Default SIMtorqueattribnameDefault;
extern PRM_Default SIMfalloffangleDefault;
extern PRM_Default SIMconDofDefault;
extern PRM_Name SIMconDofSpatialChoices[];
extern PRM_ChoiceList SIMconDofSpatialMenu;
extern PRM_Name SIMconDofRotationalChoices[];
extern PRM_ChoiceList SIMconDofRotationalMenu;
extern PRM_Default SIMidattribnameDefault;
extern PRM_Default SIMindexDefault;
extern PRM_Default SIMsourcedataDefault;
extern PRM_Default SIMdestinationdataDefault;
extern PRM_Name SIMnoisetypeMenuNames[];
extern PRM_ChoiceList SIMnoisetypeMenu;
extern PRM_Default SIMobjectDefault;
extern PRM_Default SIMgravityDefaults[];
extern PRM_Default SIMdirectionDefaults[];
extern PRM_Default SIMobjectaxisDefaults[];
extern PRM_Range SIMradiusRange;
// The anchor parameters an older file may still carry, read and then ignored.
extern PRM_Template SIMobsoleteAnchorParms[];

#endif
