/*
 * Turns the cloth's positions and velocities into forces, force derivatives and optional energies,
 * and describes the parameters that steer this. calcSubclass reads the options once, then makes up
 * to three passes: triangles for stretch and shear, edges for damping, and edges again for
 * bending. Stretch, shear and bend go to forces 0 to 2 and their damping to 3 to 5, while all
 * terms share the same two derivative matrices. The damping model decides which terms damp
 * themselves and whether the edge pass runs. The menu order in getForcesDopDescription must match
 * the integers tested in calcSubclass.
 */
#include "CLO_Forces_Mix.h"

#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Matrix.h"
#include "CLO_Utils.h"
#include "CLO_Vector.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Utils.h"

#include <cmath>

CLO_Forces_Mix::CLO_Forces_Mix(const SIM_DataFactory *factory) : CLO_Forces(factory) {}

CLO_Forces_Mix::~CLO_Forces_Mix() {}

float
CLO_Forces_Mix::wrapRestAngle(float degrees)
{
    // fmod keeps the sign of its input and leaves a value between -360 and 360, so one turn at
    // most is needed: 270 becomes -90 (about -1.571 rad) and -200 becomes 160. Exactly 180 and
    // -180 stay as they are.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180)
        a -= 360;
    else if (a < -180)
        a += 360;
    return a * 0.0174532924f;
}

namespace
{
int
floatOffset(const GB_AttributeDict &d, const char *name)
{
    return d.getOffset(name, 4, GB_ATTRIB_FLOAT);
}

// A negative offset means the attribute is absent, and the factor 1 then leaves the option's value
// unscaled.
float
primScale(const GEO_Primitive *prim, int off)
{
    return off >= 0 ? *prim->castAttribData<float>(off) : 1.0f;
}
} // namespace

void
CLO_Forces_Mix::calcSubclass(CLO_Forces_Output &out, CLO_GeometryHandle &handle, int obj,
                             const CLO_Vector &x, const UT_Vector2Array &uv,
                             const CLO_Vector &v, bool energy) const
{
    GU_Detail *gdp = handle.getGdp();
    if (!gdp)
        return;
    const float zero = 0;
    int eStretch = -1, eShear = -1, eBend = -1;
    if (energy)
    {
        // These offsets are used only when energy is set, so the -1 placeholders are never written
        // through.
        eStretch = gdp->primitiveAttribs().append("Estretch", 4, GB_ATTRIB_FLOAT, &zero);
        eShear = gdp->primitiveAttribs().append("Eshear", 4, GB_ATTRIB_FLOAT, &zero);
        eBend = gdp->vertexAttribs().append("Ebend", 4, GB_ATTRIB_FLOAT, &zero);
    }
    const GB_AttributeDict &pa = gdp->primitiveAttribs();
    const GB_AttributeDict &va = gdp->vertexAttribs();
    const int aStretch = floatOffset(pa, "stretch"), aShear = floatOffset(pa, "shear");
    const int aStretchDamp = floatOffset(pa, "stretchdamp"),
              aShearDamp = floatOffset(pa, "sheardamp");
    const int aInflate = floatOffset(pa, "inflate");
    const int aBend = floatOffset(va, "bend"), aBendDamp = floatOffset(va, "benddamp");
    const int aRest = floatOffset(va, "restangle");

    const SIM_Options &o = getOptions();
    const int stretchModel = (int)o.getOptionI("stretchmodel");
    const int shearModel = (int)o.getOptionI("shearmodel");
    const int bendModel = (int)o.getOptionI("bendmodel");
    const int dampModel = (int)o.getOptionI("dampmodel");
    const float stretchK = (float)o.getOptionF("stretchstrength");
    const float shearK = (float)o.getOptionF("shearstrength");
    const float bendK = (float)o.getOptionF("bendstrength");
    const float stretchC = (float)o.getOptionF("stretchdamp");
    const float shearC = (float)o.getOptionF("sheardamp");
    const float bendC = (float)o.getOptionF("benddamp");
    const float inflate = (float)o.getOptionF("inflate");
    const float curl = (float)o.getOptionF("curl");

    CLO_Vector &F0 = out.forces[0], &F1 = out.forces[1], &F2 = out.forces[2];
    // These are pointers because a term is given null when it must not add damping.
    CLO_Vector *F3 = &out.forces[3], *F4 = &out.forces[4], *F5 = &out.forces[5];
    CLO_Matrix *Dx = out.dfdx, *Dv = out.dfdv;

    // triangles
    for (int i = 0; i < handle.getObjNumPrims(obj); ++i)
    {
        // id indexes both the detail's primitives and the material coordinates (3 * id + corner),
        // so a negative one must be skipped before either is read.
        const int id = handle.getSimPrimId(obj, i);
        if (id < 0)
            continue;
        GEO_Primitive *prim = gdp->primitives()(id);
        if (!SIMisTri(*prim))
            continue;
        int pts[3];
        for (int j = 0; j < 3; ++j)
            pts[j] = prim->getVertex(j).getPt()->getNum();
        const FaceData fd(x(pts[0]), x(pts[1]), x(pts[2]), uv(3 * id), uv(3 * id + 1),
                          uv(3 * id + 2));
        const float ks = stretchK * primScale(prim, aStretch);
        const float kh = shearK * primScale(prim, aShear);
        const float cs = stretchC * primScale(prim, aStretchDamp);
        const float ch = shearC * primScale(prim, aShearDamp);
        // b scales the rest length, so the stretch and diagonal shear terms take it; the angle
        // form of shear has no length to scale.
        const float b = inflate * primScale(prim, aInflate);
        float es = 0, eh = 0;
        // Stretch and shear damp themselves only under model 0; otherwise they get null, and the
        // edge pass below writes to F3 instead.
        calcStretch(es, F0, dampModel == 0 ? F3 : nullptr, Dx, Dv,
                    (CLO_StretchModel)stretchModel, ks, cs, b, fd, pts, v);
        if (shearModel == 0)
            calcShear_BW(eh, F1, dampModel == 0 ? F4 : nullptr, Dx, Dv, kh, ch, fd, pts, v);
        else
            calcShear_CK(eh, F1, dampModel == 0 ? F4 : nullptr, Dx, Dv, kh, ch, b, fd, pts, v);
        if (energy)
        {
            *prim->castAttribData<float>(eStretch) = es;
            *prim->castAttribData<float>(eShear) = eh;
        }
    }

    // edge damping
    if (dampModel != 0)
        for (int k = 0; k < handle.getObjNumEdges(obj); ++k)
        {
            const int e = handle.getSimEdgeId(obj, k);
            if (e < 0 || !handle.isEdgeFirstNonManifold(e))
                continue;
            const sim_EdgeDataEntry &d = handle.getEdge(e);
            const int a = d.myPoint0, b = d.myPoint1;
            const UT_Vector3 dv = v(a) - v(b);
            const float c = stretchC;
            if (dampModel == 1)
            {
                (*F3)(a) += -c * dv;
                (*F3)(b) += c * dv;
                if (Dv)
                {
                    const UT_Matrix3 I(c);
                    Dv->addBlock(a, a, -I);
                    Dv->addBlock(b, b, -I);
                    Dv->addBlock(a, b, I);
                    Dv->addBlock(b, a, I);
                }
            }
            else if (dampModel == 2)
            {
                UT_Vector3 dir = x(a) - x(b);
                dir.normalize();
                // dir points from b to a, so s > 0 means the edge is growing longer. With dir =
                // (1, 0, 0) and dv = (2, 5, 0), s is 2 and the force on a is (-2c, 0, 0): sideways
                // motion is not damped.
                const float s = dir.dot(dv);
                // A shortening edge is left alone. s = 0 is included, so an edge at rest still
                // gets its derivative blocks although its force is zero.
                if (s >= 0)
                {
                    (*F3)(a) += (-c * s) * dir;
                    (*F3)(b) += (c * s) * dir;
                    if (Dv)
                    {
                        UT_Matrix3 dd;
                        dd.outerproductUpdate(c, dir, dir);
                        Dv->addBlock(a, a, -dd);
                        Dv->addBlock(b, b, -dd);
                        Dv->addBlock(a, b, dd);
                        Dv->addBlock(b, a, dd);
                    }
                }
            }
        }

    // bend
    for (int k = 0; k < handle.getObjNumEdges(obj); ++k)
    {
        const int e = handle.getSimEdgeId(obj, k);
        // Bending needs two faces to form an angle, and both myPrim0 and myPrim1 are read below.
        if (e < 0 || handle.isEdgeTouchingOneFace(e))
            continue;
        const sim_EdgeDataEntry &d = handle.getEdge(e);
        GEO_Primitive *f0 = gdp->primitives()(d.myPrim0);
        GEO_Primitive *f1 = gdp->primitives()(d.myPrim1);
        const int e0 = CLO_Utils::getEdgeVertexId(*f0, d.myPoint0, d.myPoint1);
        const int e1 = CLO_Utils::getEdgeVertexId(*f1, d.myPoint0, d.myPoint1);
        // A mean needs the edge's vertex in both faces; if one is not found, the strengths stay
        // unscaled and the rest angle is curl alone.
        const bool both = e0 >= 0 && e1 >= 0;
        auto vertexMean = [&](int off) {
            return 0.5f * (*f0->getVertex(e0).castAttribData<float>(off) +
                           *f1->getVertex(e1).castAttribData<float>(off));
        };
        float kb = bendK, cb = bendC;
        if (aBend >= 0 && both)
            kb *= vertexMean(aBend);
        if (aBendDamp >= 0 && both)
            cb *= vertexMean(aBendDamp);
        // The mean and curl are added in degrees and wrapped afterwards: 170 + 30 = 200 becomes
        // -160, about -2.793 rad.
        const float rest = wrapRestAngle((aRest >= 0 && both ? vertexMean(aRest) : 0.0f) + curl);
        float eb = 0;
        if (bendModel == 0)
        {
            const int pts[4] = {d.myOpposite0, d.myPoint0, d.myPoint1, d.myOpposite1};
            calcBend_BW(eb, F2, dampModel == 0 ? F5 : nullptr, Dx, Dv, kb, cb, rest, pts, x, v);
        }
        else if (bendModel == 1)
        {
            // The two bend terms number the hinge differently: here the wing points come first and
            // the edge is reversed, while calcBend_BW has the edge between the wings. Mixing up
            // the orders would change which points form the hinge.
            const int pts[4] = {d.myOpposite0, d.myOpposite1, d.myPoint1, d.myPoint0};
            // This term also damps itself under model 2, next to the edge pass; only model 1 turns
            // that off.
            calcBend_BMF(eb, F2, dampModel != 1 ? F5 : nullptr, Dx, Dv, kb, cb, rest, pts, x, v);
        }
        if (energy)
        {
            // Both sides get the full edge energy, so a sum over vertices counts 0.4 J on a shared
            // edge as 0.8 J.
            if (e0 >= 0)
                *f0->getVertex(e0).castAttribData<float>(eBend) = eb;
            if (e1 >= 0)
                *f1->getVertex(e1).castAttribData<float>(eBend) = eb;
        }
    }
}

const SIM_DopDescription *
CLO_Forces_Mix::getForcesDopDescription()
{
    // The position in the list is the integer calcSubclass tests, and for stretch also the
    // CLO_StretchModel value: stiff is 0, optimal 1. The empty name ends the list.
    static PRM_Name theModelChoices[] = {PRM_Name("stiff", "Stiff"), PRM_Name("optimal", "Optimal"),
                                         PRM_Name()};
    static PRM_Name theDampChoices[] = {PRM_Name("stiff", "Stiff"),
                                        PRM_Name("damped", "Highly Damped"),
                                        PRM_Name("optimal", "Optimal"), PRM_Name()};
    static PRM_ChoiceList theModelMenu(4097, theModelChoices);
    static PRM_ChoiceList theDampMenu(4097, theDampChoices);
    // Names and defaults are paired by index in theTemplates, so a new entry must go into both
    // arrays at the same place. A token renamed here must also be renamed where calcSubclass looks
    // it up.
    static PRM_Name theNames[] = {
        PRM_Name("stretchmodel", "Stretch Model"),
        PRM_Name("shearmodel", "Shear Model"),
        PRM_Name("bendmodel", "Bend Model"),
        PRM_Name("dampmodel", "Damping Model"),
        PRM_Name("stretchstrength", "Stretch Strength"),
        PRM_Name("shearstrength", "Shear Strength"),
        PRM_Name("bendstrength", "Bend Strength"),
        PRM_Name("stretchdamp", "Stretch Damping"),
        PRM_Name("sheardamp", "Shear Damping"),
        PRM_Name("benddamp", "Bend Damping"),
        PRM_Name("biphasic", "Biphasic"),
        PRM_Name("biphasiccompress", "Maximum Compression"),
        PRM_Name("biphasicstretch", "Maximum Stretch"),
        PRM_Name("inflate", "Inflate"),
        PRM_Name("curl", "Curl"),
    };
    // The defaults choose the optimal form for stretch, shear and bend (1) and optimal damping
    // (2), so the edge pass runs unless this is changed.
    static PRM_Default theDefaults[] = {
        PRM_Default(1),      PRM_Default(1),   PRM_Default(1),    PRM_Default(2),
        PRM_Default(200),    PRM_Default(50),  PRM_Default(0.001), PRM_Default(1),
        PRM_Default(0.2),    PRM_Default(0.0001), PRM_Default(1), PRM_Default(0.02),
        PRM_Default(0.1),    PRM_Default(1),   PRM_Default(0),
    };
    // A restricted end is a hard limit, while a UI end only bounds the slider: stretch strength
    // cannot go below 0 but may exceed 100.
    static PRM_Range theStretchRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 100);
    static PRM_Range theShearRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 20);
    static PRM_Range theBendRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 0.01);
    static PRM_Range theStretchDampRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 2);
    static PRM_Range theShearDampRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 0.4);
    static PRM_Range theBendDampRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 0.001);
    static PRM_Range theInflateRange(PRM_RANGE_UI, 0, PRM_RANGE_UI, 10);
    static PRM_Range theCurlRange(PRM_RANGE_RESTRICTED, -180, PRM_RANGE_RESTRICTED, 180);
    const PRM_SpareData *k = &PRM_SpareData::unitsSpringConstant;
    const PRM_SpareData *drag = &PRM_SpareData::unitsDrag;
    const PRM_SpareData *none = &PRM_SpareData::unitsNone;
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_ORD, 1, &theNames[0], &theDefaults[0], &theModelMenu),
        PRM_Template(PRM_ORD, 1, &theNames[1], &theDefaults[1], &theModelMenu),
        PRM_Template(PRM_ORD, 1, &theNames[2], &theDefaults[2], &theModelMenu),
        PRM_Template(PRM_ORD, 1, &theNames[3], &theDefaults[3], &theDampMenu),
        PRM_Template(PRM_FLT_J, 1, &theNames[4], &theDefaults[4], nullptr, &theStretchRange,
                     nullptr, k),
        PRM_Template(PRM_FLT_J, 1, &theNames[5], &theDefaults[5], nullptr, &theShearRange,
                     nullptr, k),
        PRM_Template(PRM_FLT_J, 1, &theNames[6], &theDefaults[6], nullptr, &theBendRange,
                     nullptr, k),
        PRM_Template(PRM_FLT_J, 1, &theNames[7], &theDefaults[7], nullptr, &theStretchDampRange,
                     nullptr, drag),
        PRM_Template(PRM_FLT_J, 1, &theNames[8], &theDefaults[8], nullptr, &theShearDampRange,
                     nullptr, drag),
        PRM_Template(PRM_FLT_J, 1, &theNames[9], &theDefaults[9], nullptr, &theBendDampRange,
                     nullptr, drag),
        PRM_Template(PRM_TOGGLE, 1, &theNames[10], &theDefaults[10]),
        PRM_Template(PRM_FLT_J, 1, &theNames[11], &theDefaults[11], nullptr, &PRMunitRange),
        PRM_Template(PRM_FLT_J, 1, &theNames[12], &theDefaults[12], nullptr, &PRMunitRange),
        PRM_Template(PRM_FLT_J, 1, &theNames[13], &theDefaults[13], nullptr, &theInflateRange,
                     nullptr, none),
        PRM_Template(PRM_ANGLE_J, 1, &theNames[14], &theDefaults[14], nullptr, &theCurlRange,
                     nullptr, none),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothforces", "Cloth Forces",
                                                   "ClothForces", "CLO_Forces_Mix", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_Forces_Mix, CLO_Forces, "Cloth Forces", getForcesDopDescription())
