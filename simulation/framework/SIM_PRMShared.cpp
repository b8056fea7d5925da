/*
 * Defines the global building blocks from which simulation data types assemble their parameter
 * lists: names, defaults, menus, ranges and a disabling rule. Sharing one definition keeps tokens
 * and labels the same wherever a parameter appears. Parameter templates refer to these objects by
 * address, so the objects have to live as long as the templates do. Objects in one source file are
 * constructed from top to bottom, which is why each choice array stands before its menu. Static
 * initialisers in other source files cannot count on these objects being constructed yet.
 */
#include "SIM_PRMShared.h"
#include "PRM_Shared.h"

// In each name the first string is the token that code uses to look the parameter up, and the
// second is the label shown to the user. A label can be reworded freely, but a changed token
// breaks lookups and values saved under the old one.
PRM_Name SIMactiveName("active", "Active", 0);
PRM_Name SIMblenddatanameName("blenddataname", "Blend Data Name", 0);
PRM_Name SIMblendfactorsrootnameName("blendfactorsroot", "Blend Factors Root", 0);
PRM_Name SIMmatchbynameName("matchbyname", "Match Solver Parms By Name", 0);
PRM_Name SIMblendfactorName("blend", "Blend Factor", 0);
PRM_Name SIMuseblendeddataName("useblendeddata", "Use Blended Result From Last Timestep", 0);
PRM_Name SIMswitchvalueName("switch", "Switch Value", 0);
PRM_Name SIMswitchvaluenameName("switchvaluename", "Switch Value Name", 0);
PRM_Name SIMdefaultswitchvalueName("defswitchvalue", "Default Switch Value", 0);
PRM_Name SIMprimarysolverName("primarysolver", "Primary Solver", 0);
PRM_Name SIMcolliderlabelName("colliderlabel", "Collider Finder Label", 0);
PRM_Name SIMreverseobjectrolesName("reverseobjectroles", "Reverse Collision Object Roles", 0);
PRM_Name SIMpriorityName("priority", "Collider Priority", 0);
PRM_Name SIMisForDisplayName("display", "Display Geometry", 0);
PRM_Name SIMisForRenderName("render", "Render Geometry", 0);
PRM_Name SIMshowguideName("showguide", "Show Guide Geometry", 0);
PRM_Name SIMpositionpathName("positionpath", "Position Data Path", 0);
PRM_Name SIMpositionName("t", "Position", 0);
PRM_Name SIMpivotName("p", "Pivot", 0);
PRM_Name SIMrotationName("r", "Rotation", 0);
PRM_Name SIMvelocityName("vel", "Velocity", 0);
PRM_Name SIMangvelocityName("angvel", "Angular Velocity", 0);
PRM_Name SIMposcompositeopName("poscompositeop", "Composite Type", 0);
PRM_Name SIMfrictionName("friction", "Friction", 0);
PRM_Name SIMdynamicfrictionName("dynamicfriction", "Dynamic Friction Scale", 0);
PRM_Name SIMbounceName("bounce", "Bounce", 0);
PRM_Name SIMtemperatureName("temperature", "Temperature", 0);
PRM_Name SIMfluxName("flux", "Force Per Unit Area", 0);
PRM_Name SIMforcescaleName("forcescale", "Scale Force", 0);
PRM_Name SIMtorquescaleName("torquescale", "Scale Torque", 0);
PRM_Name SIMforceattribnameName("forceattribname", "Force Attribute", 0);
PRM_Name SIMtorqueattribnameName("torqueattribname", "Torque Attribute", 0);
PRM_Name SIMusemaxdistanceName("usemaxdistance", "Use Max Distance", 0);
PRM_Name SIMforceName("force", "Force", 0);
PRM_Name SIMtorqueName("torque", "Torque", 0);
PRM_Name SIMdirectionName("direction", "Direction", 0);
PRM_Name SIMconeangleName("coneangle", "Cone Angle", 0);
PRM_Name SIMfalloffangleName("falloffangle", "Falloff Angle", 0);
PRM_Name SIMfalloffName("falloff", "Falloff", 0);
PRM_Name SIMmaxdistanceName("maxdistance", "Max Distance", 0);
PRM_Name SIMconDofName("condof", "Constraint Type", 0);
PRM_Name SIMconDirName("condir", "Constraint Direction", 0);
PRM_Name SIMuseworldspaceposName("useworldspacepos", "Initialize With World Space Position", 0);
PRM_Name SIMworldspaceposName("worldspacepos", "World Space Position", 0);
PRM_Name SIMorientattribnameName("orientattribname", "Orient Attribute", 0);
PRM_Name SIMupattribnameName("upattribname", "Up Attribute", 0);
PRM_Name SIMoutattribnameName("outattribname", "Out Attribute", 0);
PRM_Name SIMidattribnameName("idattribname", "Id Attribute", 0);
PRM_Name SIMobjectaxisName("objectaxis", "Object Axis", 0);
PRM_Name SIMstrengthName("strength", "Strength", 0);
PRM_Name SIMrestLengthName("restlength", "Rest Length", 0);
PRM_Name SIMdampingName("damping", "Damping", 0);
PRM_Name SIMpointName("point", "Point", 0);
PRM_Name SIMpointidName("pointid", "Point Id", 0);
PRM_Name SIMpointnumberName("pointnum", "Point Number", 0);
PRM_Name SIMprimitiveName("primitive", "Primitive", 0);
PRM_Name SIMprimUVName("primuv", "Primitive UV", 0);
PRM_Name SIMoffsetName("offset", "Offset", 0);
PRM_Name SIMattributenameName("attributename", "Attribute Name", 0);
PRM_Name SIMindexName("index", "Index", 0);
PRM_Name SIMsourcedataName("srcdata", "Source Data", 0);
PRM_Name SIMdestinationdataName("destdata", "Destination Data", 0);
PRM_Name SIMinterpolationName("interp", "Interpolation", 0);
PRM_Name SIMsurfaceshopName("surfaceshop", "Surface SHOP", 0);
PRM_Name SIMpropertyshopName("propertyshop", "Property SHOP", 0);
PRM_Name SIMmaterialshopName("materialshop", "Material", 0);
// This and the next name reuse the tokens "display" and "render" of SIMisForDisplayName and
// SIMisForRenderName with shorter labels. One parameter list should take only one name of each
// pair, since a token has to be unique within a list.
PRM_Name SIMfordisplayName("display", "Display", 0);
PRM_Name SIMforrenderName("render", "Render", 0);
PRM_Name SIMcolorName("color", "Color", 0);
PRM_Name SIMscalarnoiseName("scalarnoise", "Generate Scalar Noise", 0);
PRM_Name SIMminvalueName("minvalue", "Minimum Value", 0);
PRM_Name SIMmaxvalueName("maxvalue", "Maximum Value", 0);
PRM_Name SIMfrequencyName("frequency", "Frequency", 0);
PRM_Name SIMfractaldepthName("fractaldepth", "Octaves", 0);
PRM_Name SIMroughnessName("roughness", "Roughness", 0);
PRM_Name SIMattenuationName("attenuation", "Attenuation", 0);
PRM_Name SIMseedName("seed", "Random Seed", 0);
PRM_Name SIMnoisetypeName("noisetype", "Noise Type", 0);
PRM_Name SIMcollideMaxIterName("collidemaxiter", "Collision Iterations", 0);
PRM_Name SIMtreatassdfName("treatassdf", "Treat as SDF", 0);
PRM_Name SIMscaleName("scale", "Scale", 0);
PRM_Name SIMinvertsignName("invert", "Invert Sign", 0);
PRM_Name SIMobjectName("object", "Object", 0);
PRM_Name SIMshowObjectLinkName("showobjectlink", "Show Object Link", 0);

// Text defaults go in the second argument; the leading 0 is the numeric part.
PRM_Default SIMblenddatanameDefault(0, "Position");
PRM_Default SIMblendfactorsrootnameDefault(0, "SolverParms");
// The path lies below "SolverParms", the default blend factors root above, so the two defaults
// belong together if that name changes.
PRM_Default SIMswitchvaluenameDefault(0, "SolverParms/SwitchValue");
// The text has to equal one of the tokens in the choices below, here the first.
PRM_Default SIMcolliderlabelDefault(0, "None");
// No count is passed to the menu, so the empty PRM_Name marks the end of the list. New choices go
// before it; the same holds for the other choice arrays here.
PRM_Name SIMcolliderlabelChoices[] = {
    PRM_Name("None", "None"),     PRM_Name("Particle", "Particle"),
    PRM_Name("Wire", "Wire"),     PRM_Name("Cloth", "Cloth"),
    PRM_Name("Volume", "Volume"), PRM_Name("ThinPlate", "ThinPlate"),
    PRM_Name()};
PRM_ChoiceList SIMcolliderlabelMenu(1, SIMcolliderlabelChoices);
PRM_Default SIMpriorityDefault(0);
// The rule refers to the parameter by its token, so it has to follow any change to the token in
// SIMshowguideName. It disables a parameter while the toggle is 0.
PRM_DisableList SIMwhennoshowguideDisable("{ showguide 0 }");
// A relative path: one level up from the data that holds the parameter, then down to "Position".
PRM_Default SIMpositionpathDefault(0, "../Position");
PRM_Name SIMposcompositeopChoices[] = {
    PRM_Name("first", "Use First Position"), PRM_Name("inorder", "Apply Positions in Order"),
    PRM_Name("reverse", "Apply Positions in Reverse Order"),
    PRM_Name("blend", "Blend Positions"), PRM_Name()};
PRM_ChoiceList SIMposcompositeopMenu(0x1001, SIMposcompositeopChoices);
// Arguments come in pairs of flag and bound, lower end first. Friction and dynamic friction both
// span 0 to 1 and differ only in the flag of the upper end; temperature spans 0 to 100.
PRM_Range SIMfrictionRange(3, 0, 1, 1);
PRM_Range SIMdynamicfrictionRange(3, 0, 3, 1);
PRM_Range SIMtemperatureRange(1, 0, 1, 100);
PRM_Default SIMforceattribnameDefault(0, "force");
PRM_Default SIMtorqueattribnameDefault(0, "torque");
PRM_Default SIMfalloffangleDefault(30);
// Selects the most restrictive entry of either menu below: "Constrained to Point" for position,
// "Rotation Fixed" for rotation.
PRM_Default SIMconDofDefault(3);
// Each token is the entry's own position in the list, so reading the choice as a number or as text
// gives the same value. Reordering or inserting entries would break that match and shift the
// meaning of the default 3. The rotational list follows the same scheme.
PRM_Name SIMconDofSpatialChoices[] = {
    PRM_Name("0", "Free to Move in Any Direction"),
    PRM_Name("1", "Constrained to Plane (Specify Normal)"),
    PRM_Name("2", "Constrained to Line (Specify Direction)"),
    PRM_Name("3", "Constrained to Point"), PRM_Name()};
PRM_ChoiceList SIMconDofSpatialMenu(0x1001, SIMconDofSpatialChoices);
PRM_Name SIMconDofRotationalChoices[] = {
    PRM_Name("0", "Free to Rotate in Any Direction"),
    PRM_Name("1", "Rotation Axis Lies on Plane (Specify Normal)"),
    PRM_Name("2", "Rotation Around Axis (Specify Axis)"), PRM_Name("3", "Rotation Fixed"),
    PRM_Name()};
PRM_ChoiceList SIMconDofRotationalMenu(0x1001, SIMconDofRotationalChoices);
PRM_Default SIMidattribnameDefault(0, "id");
PRM_Default SIMindexDefault(0);
// Together with the next default this describes a copy from "KeyframedPosition" onto "Position".
PRM_Default SIMsourcedataDefault(0, "KeyframedPosition");
PRM_Default SIMdestinationdataDefault(0, "Position");
PRM_Name SIMnoisetypeMenuNames[] = {
    PRM_Name("fast", "Hermite Interpolation"), PRM_Name("hq", "Sparse Convolution"),
    PRM_Name("ffast", "Improved Hermite"), PRM_Name("alligator", "Alligator Noise"), PRM_Name()};
PRM_ChoiceList SIMnoisetypeMenu(0x1001, SIMnoisetypeMenuNames);
// The wildcard matches every object name.
PRM_Default SIMobjectDefault(0, "*");
// One default per vector component: standard gravity in m/s^2, pointing down the Y axis.
PRM_Default SIMgravityDefaults[] = {PRM_Default(0), PRM_Default(-9.80665), PRM_Default(0)};
// The direction defaults to +Z and the object axis below to -Z, so the two are opposite unit
// vectors.
PRM_Default SIMdirectionDefaults[] = {PRM_Default(0), PRM_Default(0), PRM_Default(1)};
PRM_Default SIMobjectaxisDefaults[] = {PRM_Default(0), PRM_Default(0), PRM_Default(-1)};
PRM_Range SIMradiusRange(3, 0, 1, 10);

namespace
{
// These names are local to this file because only the template list below uses them. They are
// still objects at namespace scope, since the templates keep their addresses.
PRM_Name theParmopIsCurrentAnchorName("parmop_iscurrentanchor", "");
PRM_Name theIsCurrentAnchorName("iscurrentanchor", "Current Value Anchor");
} // namespace

// The empty PRM_Template ends the list, as no length is stored with it. The toggle starts switched
// off through PRMzeroDefaults.
PRM_Template SIMobsoleteAnchorParms[] = {
    PRM_Template(PRM_ORD, 1, &theParmopIsCurrentAnchorName),
    PRM_Template(PRM_TOGGLE, 1, &theIsCurrentAnchorName, PRMzeroDefaults), PRM_Template()};

