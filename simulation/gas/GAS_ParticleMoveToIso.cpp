/*
 * Brings particles to a chosen level of a scalar field. A solve locks the point geometry and walks
 * its points once: each point's field value is compared with its target, and a point the rule
 * selects goes to the field's own search and is written back only if that succeeds. Points that
 * fail can be gathered in a temporary group and deleted after the walk. The rule menu in the
 * description and the tests in the walk share one numbering.
 */
#include "GAS_ParticleMoveToIso.h"

#include "GB_PointGroup.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "gasPoints.h"

#include <cmath>

namespace
{
const char *const theKillList = "__particle_killlist__";
}

GAS_ParticleMoveToIso::GAS_ParticleMoveToIso(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_ParticleMoveToIso::~GAS_ParticleMoveToIso() {}

bool
GAS_ParticleMoveToIso::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    const SIM_ScalarField *field = getScalarField(obj, "field");
    if (!geo || !field)
        return false;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        particleMoveToIso(field->getField(), gdp);
    // Pairs with lockGeometry, so it runs even when the write lock gave no detail; the unlock
    // below needs one.
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_ParticleMoveToIso::particleMoveToIso(const SIM_RawField *field, GU_Detail *gdp)
{
    const int64 rule = getOptions().getOptionI("rule");
    const float goal = (float)getOptions().getOptionF("goaliso");
    const float tol = (float)getOptions().getOptionF("tol");
    const bool remove = getOptions().getOptionB("deleteunmoveable");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    // Without a "pscale" attribute the option has no effect and all points aim at the plain goal.
    const bool usepscale = getOptions().getOptionB("usepscale") && pscale.isAttributeValid();
    GB_Group *kill = nullptr;
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        GEO_Point *pt = gdp->points()(i);
        float g = goal;
        if (usepscale)
        {
            pscale.setElement(pt);
            // The target drops by the particle's radius. With goal 0 and pscale 0.1 it is -0.1, so
            // in a signed distance field the sphere's surface, not its centre, meets the iso
            // surface.
            g -= pscale.getF();
        }
        const UT_Vector4 &p4 = pt->getPos();
        UT_Vector3 p(p4.x(), p4.y(), p4.z());
        const float v = field->getValue(p);
        bool move = false;
        // A field value of 0.05 against a target of -0.1 is off by 0.15: rules 0 and 2 move the
        // point at a tolerance of 0.01, rule 1 leaves it.
        if (rule == 0)
            move = std::fabs(v - g) > tol;
        else if (rule == 1)
            move = v - g < -tol;
        else if (rule == 2)
            move = v - g > tol;
        if (!move)
            continue;
        // The third argument grows with the gap in field value: a gap of 0.15 gives 0.3. The
        // search works on the copy p, so a point that fails keeps its old position.
        if (field->movePtToIso(p, g, 2 * std::fabs(v - g), 0.0001f))
            pt->setPos(p);
        else if (remove)
        {
            // The group is made at the first failure, so a walk without failures leaves the
            // geometry's groups alone.
            if (!kill)
            {
                // A group of that name left in the geometry is not ours to
                // delete the points of.
                gdp->pointGroups().destroy(theKillList);
                kill = gdp->pointGroups().newGroup(theKillList);
            }
            if (kill)
                kill->add(pt);
        }
    }
    if (kill)
    {
        // Deleting waits until the walk is over, because removing points inside the loop would
        // shift the indices it runs on.
        gasDeletePoints(gdp, *static_cast<GB_PointGroup *>(kill));
        gdp->pointGroups().destroy(theKillList);
    }
}

const SIM_DopDescription *
GAS_ParticleMoveToIso::getDopDescription()
{
    static PRM_Name theField("field", "Isosurface Field");
    static PRM_Name theGeo("geo", "Particles");
    static PRM_Name theRule("rule", "When To Move");
    static PRM_Name theGoal("goaliso", "Goal Iso");
    static PRM_Name theTol("tol", "Tolerance");
    static PRM_Name theUsePscale("usepscale", "Use Particle Scale");
    static PRM_Name theDelete("deleteunmoveable", "Delete Unmoveable Particles");
    // The order here sets the numbers 0, 1 and 2 that particleMoveToIso tests; the empty name ends
    // the list.
    static PRM_Name theRules[] = {PRM_Name("nequal", "Not Equal"), PRM_Name("less", "Less"),
                                  PRM_Name("greater", "Greater"), PRM_Name()};
    static PRM_ChoiceList theRuleMenu(PRM_CHOICELIST_SINGLE, theRules);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_ORD, 1, &theRule, PRMzeroDefaults, &theRuleMenu),
        PRM_Template(PRM_FLT_J, 1, &theGoal, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTol, &PRMfitToleranceDefault),
        PRM_Template(PRM_TOGGLE, 1, &theUsePscale, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theDelete, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasparticlemovetoiso",
                                             "Gas Particle Move To Iso", "ParticleMoveToIso",
                                             "GAS_ParticleMoveToIso", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticleMoveToIso, GAS_SubSolver, "Gas Move To Iso",
                       getDopDescription())
