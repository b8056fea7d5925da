/*
 * Tests a simulation state for numbers that are not finite and for collide relationships whose
 * objects cannot meet as the scene describes. positionsFinite needs just the state. The other two
 * walk the scene's relationships, turn each object index into a name and look that name up in the
 * state, so scene and state must belong together. From the object they reach its solver, geometry
 * and signed distance field, which the helpers above them judge. Results come back as text or a
 * bool and nothing is kept between calls, so the three checks can run in any order.
 */
#include "SIMHOST_StateCheck.h"

#include "GU_Detail.h"
#include "GU_SDF.h"
#include "SIMHOST_Scene.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Options.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "SIM_Solver.h"
#include "SIM_SimulationState.h"
#include "UT_String.h"
#include "UT_VoxelArray.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <cmath>
#include <set>

namespace
{
// False at the first infinity or NaN. The caller must pass a pointer to at least n floats.
bool
finite(const fpreal32 *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The first float or vector option that is not finite, else null.
const char *
nonFiniteOption(const UT_Options &opts)
{
    for (int i = 0; i < opts.getNumOptions(); ++i)
    {
        const char *name = opts.getOptionName(i);
        bool ok = true;
        // Each type is read through its own accessor and every component must pass, so one NaN in
        // a vector condemns the whole option.
        switch (opts.getOptionType(i))
        {
        case UT_OPTION_FPREAL:
            ok = std::isfinite(opts.getOptionF(name));
            break;
        case UT_OPTION_VECTOR2:
        {
            const UT_Vector2 v = opts.getOptionV2(name);
            ok = std::isfinite(v.x()) && std::isfinite(v.y());
            break;
        }
        case UT_OPTION_UV:
        {
            const UT_Vector2 v = opts.getOptionUV(name);
            ok = std::isfinite(v.x()) && std::isfinite(v.y());
            break;
        }
        case UT_OPTION_VECTOR3:
            ok = finite(opts.getOptionV3(name).data(), 3);
            break;
        case UT_OPTION_UVW:
            ok = finite(opts.getOptionUVW(name).data(), 3);
            break;
        case UT_OPTION_VECTOR4:
            ok = finite(opts.getOptionV4(name).data(), 4);
            break;
        case UT_OPTION_QUATERNION:
        {
            const UT_Quaternion q = opts.getOptionQ(name);
            ok = std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
                 std::isfinite(q.w());
            break;
        }
        // Types without a case leave ok true and so count as finite.
        default:
            break;
        }
        if (!ok)
            return name;
    }
    return nullptr;
}
// A linear search by name in which the first match wins. Null means the state has no such object,
// and callers must allow for that.
const SIM_Object *
findObject(const SIM_SimulationState &state, const std::string &name)
{
    const SIM_ObjectArray &objects = state.getObjects();
    for (unsigned i = 0; i < objects.entries(); ++i)
        if (name == objects(i)->getName().nonNullBuffer())
            return objects(i);
    return nullptr;
}

// A field the solver can find contacts in: a ground plane, an analytic
// shape with its geometry's centre inside (a flat box has none) or, when
// inverted, a point beyond the geometry inside, or a grid with an inside.
bool
hasInside(const GU_SDF &sdf, const SIM_Geometry &geo)
{
    // This comes first because a plane needs neither a bounding box nor samples to have an inside.
    if (sdf.getType() == GU_SDF::SDF_UNBOUNDED)
        return true;
    if (sdf.hasShape())
    {
        GU_DetailHandle gdh = geo.getGeometry();
        // The read lock must be given back, but only when it yielded a detail. The box is a copy,
        // so it stays usable after the unlock.
        const GU_Detail *gdp = gdh.readLock();
        UT_BoundingBox box;
        const bool any = gdp && gdp->getBBox(&box);
        if (gdp)
            gdh.unlock(gdp);
        if (!any)
            return false;
        // an inverted shape (a tank) has its inside around the geometry
        const UT_Vector3 beyond = box.maxvec() + (box.maxvec() - box.minvec()) + UT_Vector3(1, 1, 1);
        // Negative distance means inside, and zero does not count, which is why a flat box fails.
        // For geometry from -1 to 1 on each axis the second point is 1 + 2 + 1 = 4, well outside.
        // The added 1 keeps that point off the geometry even when the box has no size.
        return sdf.getDistance(box.center()) < 0 || sdf.getDistance(beyond) < 0;
    }
    const UT_VoxelArrayF *v = sdf.getVoxelArray();
    if (!v)
        return false;
    // Stops at the first negative voxel. A grid with no inside is read in full, so 100 voxels on
    // each axis cost a million reads.
    for (int z = 0; z < v->getZRes(); ++z)
        for (int y = 0; y < v->getYRes(); ++y)
            for (int x = 0; x < v->getXRes(); ++x)
                if ((*v)(x, y, z) < 0)
                    return true;
    return false;
}

// Why the object has no collision volume, or empty when it has one.
std::string
colliderFault(const SIM_Object &obj)
{
    // This overload fills in the label in effect, defaults included. The one without arguments,
    // used below, tells whether label data was given to the object.
    UT_String label;
    obj.getColliderLabel(label);
    // "None" from the solver's default, not given by the scene
    if (label == "None" && !obj.getColliderLabel())
        return "its solver gives it the collider label \"None\" (add a SIM_ColliderLabel with "
               "colliderlabel \"Volume\")";
    // Any other label, including a "None" that the scene set itself, is taken as a deliberate
    // choice and reported as no fault.
    if (!(label == "Volume"))
        return std::string();
    const SIM_Geometry *geo = obj.getGeometry();
    if (!geo)
        return "it has no geometry";
    // The cast by type name gives null for data of another type, so the static_cast only ever sees
    // a real SIM_SDF or null.
    const SIM_SDF *sdf = static_cast<const SIM_SDF *>(
        SIM_Data::castConstPointerToType(geo->getConstNamedSubData("Volume"), "SIM_SDF"));
    // Must be noted before sdf is replaced below, since it selects the message: a field the scene
    // supplied needs different advice from one derived from the geometry.
    const bool given = sdf != nullptr;
    // With no field attached, the geometry is asked for its default one, so the test covers the
    // volume made from the shape itself.
    if (!sdf)
        sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
            geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
    if (sdf && hasInside(sdf->getSDF(), *geo))
        return std::string();
    return given ? "the SIM_SDF of its geometry encloses no volume (mode 4 makes a ground "
                   "plane)"
                 : "its geometry has no SIM_SDF sub-data and encloses no volume (give its "
                   "SIM_GeometryCopy a SIM_SDF; mode 4 makes a ground plane)";
}
// Accepts null, so the result of findObject can be passed straight in.
bool
solvedByRigidBodies(const SIM_Object *obj)
{
    return obj && obj->getSolver() && obj->getSolver()->getConstPointerToType("RBD_Solver");
}

// An implicit box of a geometry of 8 points or fewer, sampled by the
// default sphere point tree.
bool
coarseBox(const SIM_Object &obj)
{
    UT_String label;
    obj.getColliderLabel(label);
    if (!(label == "Volume"))
        return false;
    const SIM_Geometry *geo = obj.getGeometry();
    if (!geo)
        return false;
    // An edge tree attached under this name replaces the default point tree, so the box is no
    // longer coarse.
    if (SIM_Data::castConstPointerToType(geo->getConstNamedSubData("SphereTree"),
                                         "RBD_SphereEdgeTree"))
        return false;
    // Unlike colliderFault, this looks only at an attached field and never asks for a default one.
    // Geometry without its own SIM_SDF is therefore not reported.
    const SIM_SDF *sdf = static_cast<const SIM_SDF *>(
        SIM_Data::castConstPointerToType(geo->getConstNamedSubData("Volume"), "SIM_SDF"));
    // mode 2: an implicit box
    if (!sdf || sdf->getOptions().getOptionI("mode") != 2 ||
        sdf->getSDF().getType() != GU_SDF::SDF_BOUNDED)
        return false;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    // A plain box has 8 corner points and counts as coarse, while one with 9 or more points does
    // not.
    const bool coarse = gdp && gdp->points().entries() <= 8;
    if (gdp)
        gdh.unlock(gdp);
    return coarse;
}

// A solver, or one of its sub-solvers, that finds contacts only with
// affectors whose collider label it has a collider for: cloth, wire, and
// particles moved by an integrator that collides.  Smoke fields and grain
// contacts stamp or sample their affectors' volumes whatever the label.
bool
collidesByLabel(const SIM_Data &data)
{
    // The item itself is tested first, then its sub-data, so a solver nested at any depth is
    // found.
    if (data.getConstPointerToType("CLO_Solver") || data.getConstPointerToType("WIRE_Solver"))
        return true;
    // An integrator with docollision off does not end the search, because its own sub-data is
    // still visited below.
    if (data.getConstPointerToType("GAS_Integrator") && data.getOptionsPointer() &&
        data.getOptionsPointer()->getOptionB("docollision"))
        return true;
    for (int i = 0; i < data.getNumSubData(); ++i)
        if (const SIM_Data *sub = data.getConstSubData(i))
            if (collidesByLabel(*sub))
                return true;
    return false;
}
} // namespace

// Stops at the first bad object in the state's order. The two output strings are written only on
// failure, and objects without position data are passed over.
bool
SIMHOST_StateCheck::positionsFinite(const SIM_SimulationState &state, std::string &object,
                                    std::string &what)
{
    const SIM_ObjectArray &objects = state.getObjects();
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        const SIM_Object *obj = objects(i);
        const SIM_Position *pos = obj->getPosition();
        if (!pos)
            continue;
        const char *bad = pos->getOptionsPointer() ? nonFiniteOption(*pos->getOptionsPointer())
                                                   : nullptr;
        // All 16 entries of the matrix are tested as well, so a bad transform is caught even when
        // every option is finite.
        UT_DMatrix4 xform;
        pos->getTransform(xform);
        bool xformOk = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                xformOk = xformOk && std::isfinite(xform(r, c));
        if (bad || !xformOk)
        {
            object = obj->getName().nonNullBuffer();
            // A named option is more useful than the transform, so it wins when both are bad. The
            // name is copied here, while the options that supplied it still exist.
            what = bad ? std::string("\"") + bad + "\"" : std::string("its transform");
            return false;
        }
    }
    return true;
}

std::vector<std::string>
SIMHOST_StateCheck::missingColliders(const SIMHOST_Scene &scene, const SIM_SimulationState &state)
{
    std::vector<std::string> out;
    // Object indices already reported, kept across relationships. An object with a fault in two of
    // them gets one warning, naming the first.
    std::set<int> warned;
    const std::vector<SIMHOST_Scene::Object> &objects = scene.getObjects();
    for (const SIMHOST_Scene::Relationship &rel : scene.getRelationships())
    {
        if (rel.myType.myType != "SIM_RelationshipCollide")
            continue;
        // One matching member is enough to set either flag for the whole group. A group with
        // neither kind of solver is skipped, because these checks say nothing about it.
        bool rigid = false, labelled = false;
        for (int i : rel.myGroup)
        {
            const SIM_Object *obj = findObject(state, objects[size_t(i)].myName);
            const SIM_Solver *solver = obj ? obj->getSolver() : nullptr;
            rigid = rigid || (solver && solver->getConstPointerToType("RBD_Solver"));
            labelled = labelled || (solver && collidesByLabel(*solver));
        }
        if (!rigid && !labelled)
            continue;
        // Rigid bodies collide with each other, so the whole group is
        // checked; the other solvers only meet their static affectors.
        std::vector<int> all;
        // With group {0, 1} and affectors {1, 2}, a rigid group checks 0, 1, 1, 2 and any other
        // checks 1, 2. The repeated 1 cannot warn twice because of the warned set.
        if (rigid)
            all = rel.myGroup;
        all.insert(all.end(), rel.myAffectors.begin(), rel.myAffectors.end());
        for (int i : all)
        {
            const SIMHOST_Scene::Object &so = objects[size_t(i)];
            const SIM_Object *obj = findObject(state, so.myName);
            if (!obj || warned.count(i))
                continue;
            // Without rigid bodies, an affector moved by a solver that is not static is left out.
            // One with no solver at all is still checked.
            if (!rigid && obj->getSolver() &&
                !obj->getSolver()->getConstPointerToType("SIM_SolverStatic"))
                continue;
            const std::string fault = colliderFault(*obj);
            if (fault.empty())
                continue;
            // Only faulty objects are remembered, so a sound one is tested again in each
            // relationship that names it.
            warned.insert(i);
            out.push_back("the object \"" + so.myName + "\" (" + so.myPointer +
                          ") collides through \"" + rel.myName + "\" (" + rel.myPointer +
                          ") but nothing can collide with it: " + fault);
        }
    }
    return out;
}

// Returns at the first hit, in the order of the relationships and then of the group, so a scene
// with many such boxes gives a single message. An empty string means none was found.
std::string
SIMHOST_StateCheck::coarseBoxInPile(const SIMHOST_Scene &scene, const SIM_SimulationState &state)
{
    const std::vector<SIMHOST_Scene::Object> &objects = scene.getObjects();
    for (const SIMHOST_Scene::Relationship &rel : scene.getRelationships())
    {
        if (rel.myType.myType != "SIM_RelationshipCollide")
            continue;
        // the rigid bodies of the group that also collide with the group
        std::set<int> affectors(rel.myAffectors.begin(), rel.myAffectors.end());
        // With group {0, 1, 2, 3} and affectors {0, 1, 2, 4}, all rigid, the pile is 0, 1, 2 and
        // is examined. With affectors {0, 1} it has two members and is skipped. Being in the group
        // alone is not enough, since such a body does not act on the others.
        std::vector<int> pile;
        for (int i : rel.myGroup)
            if (affectors.count(i) && solvedByRigidBodies(findObject(state, objects[size_t(i)].myName)))
                pile.push_back(i);
        if (pile.size() < 3)
            continue;
        for (int i : pile)
        {
            const SIMHOST_Scene::Object &so = objects[size_t(i)];
            const SIM_Object *obj = findObject(state, so.myName);
            if (!obj || !coarseBox(*obj))
                continue;
            return "the box \"" + so.myName + "\" (" + so.myPointer + ") rests in the pile \"" +
                   rel.myName + "\" (" + rel.myPointer +
                   ") with the sphere point tree, which samples a box only at its corners and face centres, "
                   "so boxes meeting edge to edge sink into each other; give its "
                   "SIM_GeometryCopy an RBD_SphereEdgeTree (and the solver contactgroupmethod "
                   "2, contactiterations 14, shockpropagation 6), as examples/rbd/pile.json does";
        }
    }
    return std::string();
}
