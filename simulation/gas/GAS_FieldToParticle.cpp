/*
 * Samples the matched fields at the particle positions and mixes the results into an existing
 * point attribute. The solve locks the geometry and calls fieldToParticle once for each field
 * component: a scalar field goes to component 0, a vector field to 0 to 2 and a matrix field to 0
 * to 8, row by row. Each call starts from the attribute's current value, so when several fields
 * match, a later one mixes with what the earlier ones left behind and their order can matter.
 */
#include "GAS_FieldToParticle.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "gasMixScales.h"

GAS_FieldToParticle::GAS_FieldToParticle(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_FieldToParticle::~GAS_FieldToParticle() {}

bool
GAS_FieldToParticle::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    UT_String attrib;
    getOptions().getOptionS("attrib", attrib);
    // Checked before the geometry is locked, so this early return has nothing to unlock.
    if (!geo || !attrib.isstring())
        return false;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    const float dt = (float)timestep;
    SIM_DataArray fields;
    getMatchingData(fields, obj, "field");
    // Without a write lock the loop does not run at all; the solve then changes nothing but still
    // returns true.
    for (unsigned i = 0; i < fields.entries() && gdp; ++i)
    {
        if (const SIM_ScalarField *s = static_cast<const SIM_ScalarField *>(
                castPointerToType(fields(i), "SIM_ScalarField")))
            fieldToParticle(s->getField(), gdp, dt, attrib.buffer(), 0);
        else if (const SIM_VectorField *v = static_cast<const SIM_VectorField *>(
                     castPointerToType(fields(i), "SIM_VectorField")))
        {
            for (int a = 0; a < 3; ++a)
                fieldToParticle(v->getField(a), gdp, dt, attrib.buffer(), a);
        }
        else if (const SIM_MatrixField *m = static_cast<const SIM_MatrixField *>(
                     castPointerToType(fields(i), "SIM_MatrixField")))
        {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    fieldToParticle(m->getField(r, c), gdp, dt, attrib.buffer(), 3 * r + c);
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_FieldToParticle::fieldToParticle(const SIM_RawField *field, GU_Detail *gdp, float dt,
                                     const char *attrib, int comp)
{
    const SIM_Options &o = getOptions();
    // The factors are read again on every call, and dt goes in so that the time scale options can
    // act on them.
    const gasMixScales k = gasReadMixScales(*this, dt);
    float ad = k.dstadd, md = k.dstmul, as = k.srcadd, ms = k.srcmul;
    float ap = k.postadd, mp = k.postmul;
    // The menu's number is used directly as the enum value, so the entries of ourMixMethodMenu
    // must stay in the order of MIX_NAMES.
    const MIX_NAMES method = (MIX_NAMES)o.getOptionI("calculationtype");
    GEO_AttributeHandle h = gdp->getPointAttribute(attrib);
    // A component the attribute does not have is neither read nor written.
    if (!h.isAttributeValid() || comp >= h.entries())
        return;
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        const UT_Vector4 &p4 = pt->getPos();
        // Scales first and adds second: a sample of 3 with ms = 2 and as = 1 becomes 7. The w part
        // of the position is ignored.
        const float s = field->getValue(UT_Vector3(p4.x(), p4.y(), p4.z())) * ms + as;
        // The handle must be moved to this point before both the read and the write below.
        h.setElement(pt);
        const float a = h.getF(comp) * md + ad;
        // The attribute is the destination operand and the field sample the source, in that order.
        // The post factors then act on the mixed value: if the mix gives 9, with mp = 2 and ap =
        // -1, then 17 is stored.
        h.setF(mixValues(method, a, s) * mp + ap, comp);
    }
}

// The adds default to 0 and the multipliers to 1, which, before any time scaling, leaves values as
// they are. The three time scale options share one menu but are set separately for destination,
// source and result.
const SIM_DopDescription *
GAS_FieldToParticle::getDopDescription()
{
    static PRM_Name theGeo("geo", "Particles");
    static PRM_Name theAttrib("attrib", "Attribute");
    static PRM_Name theField("field", "Source Field");
    static PRM_Name theType("calculationtype", "Calculation");
    static PRM_Name theDstTime("dsttimescale", "Dest Time Scale");
    static PRM_Name theDstAdd("dstpreadd", "Dest Pre-Add");
    static PRM_Name theDstMul("dstpremul", "Dest Pre-Mult");
    static PRM_Name theSrcTime("srctimescale", "Source Time Scale");
    static PRM_Name theSrcAdd("srcpreadd", "Source Pre-Add");
    static PRM_Name theSrcMul("srcpremul", "Source Pre-Mult");
    static PRM_Name thePostTime("posttimescale", "Post Time Scale");
    static PRM_Name thePostAdd("postadd", "Post-Add");
    static PRM_Name thePostMul("postmul", "Post-Mult");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theAttrib),
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_ORD, 1, &theType, nullptr, &GAS_SubSolver::ourMixMethodMenu),
        PRM_Template(PRM_ORD, 1, &theDstTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &theDstAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDstMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &theSrcTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &theSrcAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSrcMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &thePostTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &thePostAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &thePostMul, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasfieldtoparticle", "Gas Field To Particle",
                                             "FieldToParticle", "GAS_FieldToParticle",
                                             theTemplates);
    // Lets one object hold several of these, for instance one per attribute, without their data
    // names clashing.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_FieldToParticle, GAS_SubSolver, "Gas Field To Particle",
                       getDopDescription())
