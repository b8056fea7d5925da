/*
 * Supplies a simple force-adding microsolver and the helpers with which particle tests build and
 * inspect their points. particles() creates the data named Geometry, and both the integrator's geo
 * option and GasTestPush look for that same name. The accessors take a point index and fetch a new
 * attribute handle on each call. They do not check that the attribute exists, so it must have been
 * added first, by particles() or addOrientation() for the usual ones.
 */
#include "GasParticleTestUtil.h"

#include "GEO_Point.h"
#include "SIM_DataFactoryCreator.h"

SIM_IMPLEMENT_DATATYPE(GasTestPush, GAS_SubSolver, "Gas Test Push",
                       SIM_Data::getEmptyDopDescription())

bool
GasTestPush::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        castPointerToType(obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
    // An object without a usable Geometry counts as solved, with nothing done.
    if (!geo)
        return true;
    const UT_Vector3 f = getOptions().getOptionV3("force");
    const UT_Vector3 g = getOptions().getOptionV3("gravity");
    const UT_Vector3 t = getOptions().getOptionV3("torque");
    const int del = (int)getOptions().getOptionI("deletelast");
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
    GEO_AttributeHandle mass = gdp->getPointAttribute("mass");
    for (int i = 0; i < (int)gdp->points().entries(); ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        // Points without a mass attribute count as mass 1 when gravity is applied.
        float m = 1;
        if (mass.isAttributeValid())
        {
            mass.setElement(pt);
            m = mass.getF();
        }
        if (force.isAttributeValid())
        {
            force.setElement(pt);
            // Adds to the force already there, so several pushes sum up. With force (1, 0, 0),
            // gravity (0, -10, 0) and mass 2 a point gains (1, -20, 0).
            force.setV3(force.getV3() + f + g * m);
        }
        if (torque.isAttributeValid())
        {
            torque.setElement(pt);
            torque.setV3(torque.getV3() + t);
        }
    }
    // Deleting from the end keeps the indices of the remaining points. The entry test ends the
    // loop early when deletelast exceeds the number of points; 5 with three points removes three.
    for (int i = 0; i < del && gdp->points().entries() > 0; ++i)
        gdp->deletePoint((int)gdp->points().entries() - 1);
    geo->releaseGeometry();
    gdh.unlock(gdp);
    return true;
}

GasParticleTest::GasParticleTest()
{
    // Being static, the creator is built once, by the first fixture, and stays for the later ones.
    static SIM_DataFactoryCreator thePush(GasTestPush::createDataFactory);
    // An engine made after the creator knows the type.
    delete myEngine;
    // Replaces the engine the base class made, so objects must be created after this point.
    myEngine = new SIM_Engine(nullptr);
}

// Gives every point the same mass and size, density 1, and zero velocity and force. There is no
// torque attribute until addOrientation() adds it, and GasTestPush skips torque until then.
GU_Detail *
GasParticleTest::particles(SIM_Object *obj, const std::vector<UT_Vector3> &p, float mass,
                           float pscale)
{
    GU_Detail *gdp = points(obj, "Geometry", p);
    addVector(gdp, "v", std::vector<UT_Vector3>(p.size(), UT_Vector3(0, 0, 0)));
    addVector(gdp, "force", std::vector<UT_Vector3>(p.size(), UT_Vector3(0, 0, 0)));
    addFloat(gdp, "mass", std::vector<float>(p.size(), mass));
    addFloat(gdp, "pscale", std::vector<float>(p.size(), pscale));
    addFloat(gdp, "density", std::vector<float>(p.size(), 1.0f));
    return gdp;
}

GAS_Integrator *
GasParticleTest::integrator(SIM_Object *obj, int type)
{
    // The running number gives each integrator its own name, so one object can hold several.
    const std::string name = "Integrator" + std::to_string(myCount++);
    GAS_Integrator *integ = add<GAS_Integrator>(obj, name.c_str(), "GAS_Integrator");
    integ->getOptions().setOptionS("geo", "Geometry");
    integ->getOptions().setOptionI("integratetype", type);
    return integ;
}

GasTestPush *
GasParticleTest::push(SIM_Data *parent)
{
    // The name is fixed, so a second push on the same parent would ask for the name already in
    // use.
    return add<GasTestPush>(parent, "Push", "GasTestPush");
}

UT_Vector3
GasParticleTest::pos(GU_Detail *gdp, int i)
{
    const UT_Vector4 &p = gdp->points()(i)->getPos();
    // Drops the fourth component without dividing by it.
    return UT_Vector3(p.x(), p.y(), p.z());
}

UT_Vector3
GasParticleTest::vec(GU_Detail *gdp, const char *name, int i)
{
    GEO_AttributeHandle h = gdp->getPointAttribute(name);
    // The index counts the current points, so it may be out of range after a push has deleted
    // some.
    h.setElement(gdp->points()(i));
    return h.getV3();
}

float
GasParticleTest::flt(GU_Detail *gdp, const char *name, int i)
{
    GEO_AttributeHandle h = gdp->getPointAttribute(name);
    h.setElement(gdp->points()(i));
    return h.getF();
}

UT_Quaternion
GasParticleTest::quat(GU_Detail *gdp, int i)
{
    GEO_AttributeHandle h = gdp->getPointAttribute("orient");
    h.setElement(gdp->points()(i));
    return h.getQ();
}

void
GasParticleTest::setVec(GU_Detail *gdp, const char *name, int i, const UT_Vector3 &v)
{
    GEO_AttributeHandle h = gdp->getPointAttribute(name);
    h.setElement(gdp->points()(i));
    h.setV3(v);
}

void
GasParticleTest::setFloat(GU_Detail *gdp, const char *name, int i, float f)
{
    GEO_AttributeHandle h = gdp->getPointAttribute(name);
    h.setElement(gdp->points()(i));
    h.setF(f);
}

float
GasParticleTest::detailFloat(GU_Detail *gdp, const char *name)
{
    GEO_AttributeHandle h = gdp->getDetailAttribute(name);
    h.setDetailElement();
    return h.getF();
}

void
GasParticleTest::addOrientation(GU_Detail *gdp)
{
    // Sized by the points present now, so call it after particles().
    const size_t n = (size_t)gdp->points().entries();
    addVector(gdp, "w", std::vector<UT_Vector3>(n, UT_Vector3(0, 0, 0)));
    addVector(gdp, "torque", std::vector<UT_Vector3>(n, UT_Vector3(0, 0, 0)));
    // The identity rotation, with the scalar part last. It is passed as the attribute's default,
    // 16 bytes for four floats, so existing points start unrotated.
    const float q[4] = {0, 0, 0, 1};
    gdp->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, q);
}
