/*
 * Wraps one simulation object for the rigid-body solve and keeps what the solve asks for
 * repeatedly: motion, forces, colliders, properties and collision bounds. Much of this is found on
 * first request and then answered from members, where flags or negative values mark what is not
 * known yet. initForCollisions fills the physical values, the radius and the box, going down the
 * glue tree before the parent is measured. Property and point-velocity queries walk the same tree.
 * stashState saves a pose and velocity that the restore methods later hand back to the state.
 */
#include "RBD_Object.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GEO_PrimBBox.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_SDF.h"
#include "RBD_ColliderMemo.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SpherePointTree.h"
#include "RBD_SphereTree.h"
#include "RBD_SphereTreeNode.h"
#include "RBD_State.h"
#include "SIM_ColliderInfo.h"
#include "SIM_Constraint.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PointTree.h"
#include "SIM_SDF.h"
#include "SIM_Solver.h"
#include "UT_BoundingSphere.h"
#include "UT_Matrix4.h"
#include "UT_String.h"

#include <cstring>

// A radius of -1 means not measured and an attribute offset of -2 means not looked up. Neither can
// be mistaken for a result, since a measured radius is at least 0 and a usable offset is too.
RBD_Object::RBD_Object(const SIM_Solver *solver, SIM_Object *obj)
    : SIM_ObjectSolveInfo(solver, obj), visiting(false), object(obj), state(nullptr),
      impacts(nullptr), sharedAffectors(nullptr), solveIndex(-1), geometry(nullptr),
      sdf(nullptr), propertyAttribOffsets{-2, -2, -2, -2}, sphereTree(nullptr), radius(-1),
      bboxValid(false), stashedPosition(0, 0, 0), stashedOrientation(0, 0, 0, 0),
      stashedVelocity(0, 0, 0), stashedAngularVelocity(0, 0, 0), hasPrediction(false), stashShifted(false), alone(false),
      predictedVelocityChange(0, 0, 0), predictedAngularChange(0, 0, 0), isGlueChild(false),
      hasConstrainedDOF(false), stashedPivot(0, 0, 0), pivotShift(0, 0, 0),
      glueParent(nullptr), initializedFromGeometry(false), cachedPosition(nullptr),
      cachedMotion(nullptr), positionKnown(false), spherePointTree(nullptr),
      sphereEdgeTree(nullptr), sphereTreeCast(nullptr),
      motionVelocity(0, 0, 0), motionAngularVelocity(0, 0, 0), motionCentre(0, 0, 0),
      motionRevision(0), motionKnown(false)
{
    // Without an object, state and geometry stay null. The stash, radius and box methods use state
    // unchecked, so they need a record whose Position is an RBD_State.
    if (object)
    {
        SIM_Data *pos = object->createNamedSubData(
            "Position", "RBD_State", SIM_SUBDATA_RETURN_EXISTING | SIM_SUBDATA_COPY_REPLACED);
        state = static_cast<RBD_State *>(SIM_Data::castPointerToType(pos, "RBD_State"));
        geometry = object->getGeometry();
    }
}

RBD_Object::~RBD_Object() {}

// Casts once per tree: sphereTreeCast remembers which tree the two typed pointers belong to, so a
// different tree triggers new casts. A tree of neither type leaves both pointers null.
void
RBD_Object::castSphereTree() const
{
    const RBD_SphereTree *tree = getSphereTree();
    if (tree == sphereTreeCast)
        return;
    spherePointTree = tree ? static_cast<const RBD_SpherePointTree *>(
                                   tree->getConstPointerToType("RBD_SpherePointTree"))
                             : nullptr;
    sphereEdgeTree = tree ? static_cast<const RBD_SphereEdgeTree *>(
                                  tree->getConstPointerToType("RBD_SphereEdgeTree"))
                            : nullptr;
    sphereTreeCast = tree;
}

const RBD_SpherePointTree *
RBD_Object::getSpherePointTree() const
{
    castSphereTree();
    return spherePointTree;
}

const RBD_SphereEdgeTree *
RBD_Object::getSphereEdgeTree() const
{
    castSphereTree();
    return sphereEdgeTree;
}

// positionKnown is set even when the object has no position, so a miss is remembered as well. The
// motion cast is made in the same pass, which is why getMotion calls this first.
const SIM_Position *
RBD_Object::getPosition() const
{
    if (!positionKnown && object)
    {
        cachedPosition = object->getPosition();
        cachedMotion = static_cast<const SIM_Motion *>(
            SIM_Data::castConstPointerToType(cachedPosition, "SIM_Motion"));
        positionKnown = true;
    }
    return cachedPosition;
}

const SIM_Motion *
RBD_Object::getMotion() const
{
    getPosition();
    return cachedMotion;
}

// The kept list is reused only while the state is held; otherwise the forces are gathered afresh
// on each call. The reference returned is to the member itself, so a later refill changes what the
// caller sees.
const std::vector<const SIM_Force *> &
RBD_Object::getForces() const
{
    if (forcesKnown && state && state->isHeld())
        return forces;
    forces.clear();
    if (object)
    {
        SIM_DataFilterByType byType("SIM_Force");
        SIM_DataFilterNone none;
        SIM_ConstDataArray found;
        object->filterConstSubData(found, nullptr, byType, "Forces", none);
        for (unsigned i = 0; i < found.entries(); ++i)
            if (const SIM_Force *f = static_cast<const SIM_Force *>(
                    SIM_Data::castConstPointerToType(found(i), "SIM_Force")))
                forces.push_back(f);
    }
    // A list gathered while the state is not held must not count as known, or the next held period
    // would start with old forces.
    forcesKnown = state && state->isHeld();
    return forces;
}

// With either flag set the object answers itself, as the rigid motion knows nothing of deforming
// points or volumes. Otherwise the result is v + w x r: v = (1,0,0), w = (0,0,2) and r = (0,3,0)
// give (1,0,0) + (-6,0,0) = (-5,0,0).
UT_Vector3
RBD_Object::getVelocityAtPosition(const UT_Vector3 &worldPos, bool volumeVelocity,
                                  bool pointVelocity) const
{
    if (volumeVelocity || pointVelocity)
        return object->getVelocityAtPosition(worldPos, volumeVelocity, pointVelocity);
    UT_Vector3 v, w, c;
    if (!getRigidMotion(v, w, c))
        return UT_Vector3(0, 0, 0);
    return v + cross(w, worldPos - c);
}

// Moves the root sphere's centre by the state transform and takes its radius over unscaled. The
// pose revision is stored with it, so that a later change of pose can be told from the number; a
// missing root is recorded as 0.
void
RBD_Object::findWorldRootSphere() const
{
    const RBD_SphereTree *tree = getSphereTree();
    const RBD_SphereTreeNode *root = tree ? tree->getRoot() : nullptr;
    if (root)
    {
        worldRootCentre = rowVecMult(root->getCenter(), getStateTransform());
        worldRootRadius = root->getRadius();
    }
    worldRootKnown = root ? 1 : 0;
    worldRootRevision = state->getPoseRevision();
}

// Gives the angular velocity in radians per second, though the options hold degrees: 180 becomes
// about 3.14. The centre is t + p, the pivot in world space. Without motion data the outputs are
// zeroed and the result is false.
bool
RBD_Object::getRigidMotion(UT_Vector3 &vel, UT_Vector3 &angvel, UT_Vector3 &centre) const
{
    const SIM_Motion *motion = getMotion();
    if (!motion)
    {
        vel.assign(0, 0, 0);
        angvel.assign(0, 0, 0);
        centre.assign(0, 0, 0);
        return false;
    }
    const bool isState = static_cast<const SIM_Data *>(motion) == state;
    // When the motion is the record's own state, its revision number tells whether the converted
    // values still hold, so the conversion is repeated only after a change.
    if (isState)
    {
        // The state's typed copies of the same options.
        if (!motionKnown || motionRevision != state->getRevision())
        {
            motionVelocity = state->cachedVel();
            motionAngularVelocity = state->cachedAngVel();
            motionAngularVelocity.degToRad();
            motionCentre = state->cachedT() + state->cachedP();
            motionKnown = true;
            motionRevision = state->getRevision();
        }
    }
    else
    {
        const SIM_Options &opt = motion->getOptions();
        motionVelocity = opt.getOptionV3("vel");
        motionAngularVelocity = opt.getOptionV3("angvel");
        motionAngularVelocity.degToRad();
        motionCentre = opt.getOptionV3("t") + opt.getOptionV3("p");
        // These values did not come from the state and have overwritten its kept ones, so the kept
        // copy must not be taken as valid on a later call.
        motionKnown = false;
    }
    vel = motionVelocity;
    angvel = motionAngularVelocity;
    centre = motionCentre;
    return true;
}

// A negative answer means not asked yet. The search runs once, and its result stands for later
// calls even if it is that there are no constraints.
bool
RBD_Object::hasConstraintRelationships() const
{
    if (hasConstraintsAnswer < 0)
    {
        UT_PtrArray<SIM_Constraint *> constraints;
        if (object)
            simFindConstraints(*object, nullptr, &constraints);
        hasConstraintsAnswer = constraints.entries() != 0;
    }
    return hasConstraintsAnswer != 0;
}

// Looks in the record's own slots, then in the memo if one is set, and asks the object last. A
// null collider is stored like any other, so a pair without one is not looked up again.
const SIM_Collider *
RBD_Object::getCollider(const SIM_Object &affector) const
{
    const int id = affector.getObjectId();
    if (const ColliderSlots::Slot *known = colliderCache.find(id))
        return known->second;
    const SIM_Collider *collider =
        colliderMemo ? colliderMemo->getCollider(*object, affector) : object->getCollider(affector);
    // An affector without an id is asked every time.
    if (id != -1)
        colliderCache.insert({id, collider});
    return collider;
}

// A collider named by the info takes precedence over the one found for its affector; with neither,
// the result is null.
const SIM_Collider *
RBD_Object::getCollider(const SIM_ColliderInfo &info) const
{
    if (const SIM_Collider *own = info.getCollider())
        return own;
    return info.getAffector() ? getCollider(*info.getAffector()) : nullptr;
}

// A SphereTree already attached to the geometry is preferred, whatever its kind; a point tree is
// requested only when there is none. A failed search is not remembered, so the next call tries
// again.
const RBD_SphereTree *
RBD_Object::getSphereTree() const
{
    if (sphereTree)
        return sphereTree;
    if (!geometry)
        return nullptr;
    const RBD_SphereTree *tree = static_cast<const RBD_SphereTree *>(
        SIM_Data::castConstPointerToType(geometry->getConstNamedSubData("SphereTree"),
                                         "RBD_SphereTree"));
    if (!tree)
        tree = static_cast<const RBD_SphereTree *>(SIM_Data::castConstPointerToType(
            geometry->getOrCreateAlternateRepresentation("SphereTree", "RBD_SpherePointTree"),
            "RBD_SphereTree"));
    sphereTree = tree;
    return sphereTree;
}

// The answer is false while sdf is null, which includes records labelled ThinPlate, since their
// set-up goes through initFromGeometry and looks for no field.
bool
RBD_Object::isInfiniteExtent() const
{
    return sdf && sdf->getSDF().getType() == GU_SDF::SDF_UNBOUNDED;
}

// ---- properties ---------------------------------------------------------------

namespace
{
// The fallback of 1 applies to a missing object as well as to missing physical parameters.
fpreal32
parmsProperty(const SIM_Object *object, const SIM_Property &property)
{
    const SIM_PhysicalParms *parms = object ? object->getPhysicalParms() : nullptr;
    return parms ? parms->getProperty(property) : 1.0f;
}
} // namespace

// Codes 0 to 3 have a slot each; others go to the object every time. In a slot, negative means
// undecided, 1 means one value serves all positions, and 0 means the property may vary and is
// asked for at each position.
fpreal32
RBD_Object::getObjectProperty(const UT_Vector3 &worldPos, const SIM_Property &property) const
{
    const int code = (int)property;
    if (!object || code < 0 || code >= 4)
        return object ? object->getPropertyAtPosition(worldPos, property) : 1.0f;
    signed char &kept = objectPropertyKept[code];
    if (kept < 0)
    {
        // The rigid-body and the static solver answer from the physical
        // parameters unless a point attribute names the property.
        const SIM_Solver *solver = object->getSolver();
        const bool plain = !solver || SIM_Data::castConstPointerToType(solver, "RBD_Solver") ||
                           SIM_Data::castConstPointerToType(solver, "SIM_SolverStatic");
        const char *attrib = SIM_Solver::getPropertyAttribName(property);
        fpreal32 value;
        // Point 0 is probed only to learn whether the attribute exists; the value read is dropped.
        // If it exists, the property can differ from point to point and must not be kept.
        kept = plain && !(attrib && object->getPointAttribute(0, attrib, value)) ? 1 : 0;
        if (kept)
            objectPropertyValue[code] = object->getPropertyAtPosition(worldPos, property);
    }
    return kept ? objectPropertyValue[code] : object->getPropertyAtPosition(worldPos, property);
}

// Takes the value at the nearest point in the whole glue tree, falls back to the physical
// parameters when no record has a point, and raises a negative value to 0.
fpreal32
RBD_Object::getPropertyAtPosition(const SIM_Property &property, const UT_Vector3 &worldPos) const
{
    fpreal32 value = 0, best = -1;
    bool found = false;
    findClosestPropertyAtPosition(value, property, worldPos, found, best);
    if (!found)
        value = parmsProperty(object, property);
    return value < 0 ? 0 : value;
}

void
RBD_Object::findClosestPropertyAtPosition(fpreal32 &value, const SIM_Property &property,
                                          const UT_Vector3 &worldPos, bool &found,
                                          fpreal32 &bestDistance) const
{
    GU_DetailHandle gdh;
    if (geometry)
        gdh = geometry->getGeometry();
    if (!gdh.isNull())
    {
        const GU_Detail *gdp = gdh.readLock();
        UT_DMatrix4 inv;
        state->getInverseTransform(inv);
        const UT_Vector3 p = rowVecMult(worldPos, inv);
        const SIM_PointTree *pt = static_cast<const SIM_PointTree *>(
            SIM_Data::castConstPointerToType(
                geometry->getOrCreateAlternateRepresentation("PointTree", "SIM_PointTree"),
                "SIM_PointTree"));
        const GEO_PointTree *tree = pt ? pt->getTree() : nullptr;
        // A missing detail or tree gives -1, which skips this record's points but still lets the
        // children below be searched.
        const int i = (tree && gdp) ? tree->findNearestIdx(p) : -1;
        if (gdp && i >= 0 && i < gdp->points().entries())
        {
            const GEO_Point *point = gdp->points()(i);
            const fpreal32 d = (UT_Vector3(point->getPos()) - p).length();
            if (!found || d < bestDistance)
            {
                found = true;
                bestDistance = d;
                const int code = int(property);
                int &o = propertyAttribOffsets[code];
                // The offset is looked up only while it is -2; a failed lookup is kept too and is
                // not repeated.
                if (o == -2)
                    o = gdp->pointAttribs().getOffset(SIM_Solver::getPropertyAttribName(property),
                                                      4, GB_ATTRIB_FLOAT);
                // The nearest record decides even when it lacks the attribute: its own physical
                // parameters then supply the value, instead of a farther point that has one.
                if (o >= 0)
                    value = *point->castAttribData<fpreal32>(o);
                else
                    value = parmsProperty(object, property);
            }
        }
        gdh.unlock(gdp);
    }
    for (int c = 0; c < getNumGlueSubObjects(); ++c)
        getNthGlueSubObject(c)->findClosestPropertyAtPosition(value, property, worldPos, found,
                                                              bestDistance);
}

// Appends to both arrays in step, so entry i of one belongs to entry i of the other. Records
// without a velocity attribute add nothing themselves, but their children are still visited.
void
RBD_Object::accumulatePointVelocity(UT_Vector3Array &positions,
                                    UT_Vector3Array &velocities) const
{
    GU_DetailHandle gdh;
    if (geometry)
        gdh = geometry->getGeometry();
    if (!gdh.isNull())
    {
        const GU_Detail *gdp = gdh.readLock();
        const int voff = gdp ? gdp->findVelocityAttribute(GEO_POINT_DICT) : -1;
        if (voff >= 0)
        {
            UT_DMatrix4 g, s;
            geometry->getTransform(g);
            state->getTransform(s);
            // Points are row vectors, so g * s applies the geometry transform first and the state
            // transform second.
            const UT_DMatrix4 m = g * s;
            // Velocities are directions and take only the 3x3 part; the full matrix would add the
            // object's translation to them.
            const UT_Matrix3 r(m);
            for (int i = 0; i < gdp->points().entries(); ++i)
            {
                const GEO_Point *pt = gdp->points()(i);
                positions.append(rowVecMult(UT_Vector3(pt->getPos()), m));
                const fpreal32 *v = pt->castAttribData<fpreal32>(voff);
                velocities.append(rowVecMult(UT_Vector3(v[0], v[1], v[2]), r));
            }
        }
        gdh.unlock(gdp);
    }
    for (int c = 0; c < getNumGlueSubObjects(); ++c)
        getNthGlueSubObject(c)->accumulatePointVelocity(positions, velocities);
}

// ---- impacts ------------------------------------------------------------------

void
RBD_Object::reloadImpacts(SIM_Collider::SIM_ImpactApplyType type)
{
    // Clearing both members first means that a type other than BOTH or FEEDBACK leaves no list
    // from an earlier pass to write into.
    impacts = nullptr;
    impactsWanted = false;
    if (!object)
        return;
    // A list that gets no records would be made only to be taken away.
    if (type == SIM_Collider::SIM_IMPACTAPPLY_BOTH)
    {
        // Only the wish is noted here; takeNewImpacts makes the list once there is something to
        // record.
        impactsWanted = true;
        return;
    }
    if (type != SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK)
        return;
    SIM_Data *d = object->createNamedSubData("Feedback", "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING);
    impacts = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(d, "SIM_Impacts"));
}

// The deferred half of reloadImpacts. It needs an object, which holds whenever impactsWanted was
// set there, and it clears the wish so that the list is fetched once.
void
RBD_Object::takeNewImpacts()
{
    impactsWanted = false;
    SIM_Data *d =
        object->createNamedSubData("NewImpacts", "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING);
    impacts = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(d, "SIM_Impacts"));
}

// The pointer is dropped even without an engine, so impacts can be recorded again only after
// another reloadImpacts or takeNewImpacts.
void
RBD_Object::preserveImpacts(SIM_Engine *engine)
{
    if (object && engine)
        object->preserveImpacts(*engine);
    impacts = nullptr;
    impactsWanted = false;
}

// ---- glue hierarchy -----------------------------------------------------------

void
RBD_Object::getGlueSubObjects(UT_PtrArray<RBD_Object *> &children) const
{
    children = glueSubObjects;
}

void
RBD_Object::addGlueSubObject(RBD_Object *child)
{
    // Refuses a link that would close a loop. If A already holds B, adding A to B finds B below A
    // and returns; adding a record to itself is refused too, because the search counts its
    // starting record. The recursions over glue children rely on this to end.
    if (!child || child->hasAsGlueChild(this))
        return;
    child->isGlueChild = true;
    child->glueParent = this;
    glueSubObjects.append(child);
}

void
RBD_Object::removeGlueSubObject(RBD_Object *child)
{
    if (!child)
        return;
    child->isGlueChild = false;
    child->glueParent = nullptr;
    glueSubObjects.remove(child);
}

bool
RBD_Object::hasAsGlueChild(const RBD_Object *other) const
{
    if (other == this)
        return true;
    for (int i = 0; i < getNumGlueSubObjects(); ++i)
        if (getNthGlueSubObject(i)->hasAsGlueChild(other))
            return true;
    return false;
}

// ---- stash of motion ------------------------------------------------------------

void
RBD_Object::stashState()
{
    stashedPosition = state->cachedT();
    stashedOrientation = state->cachedOrient();
    stashedVelocity = state->cachedVel();
    stashedAngularVelocity = state->cachedAngVel();
    // The state keeps degrees, but the stash holds radians, the form in which restoreStateVel
    // passes it on.
    stashedAngularVelocity.degToRad();
}

// Needs an earlier stashState: the constructor leaves an all-zero quaternion, which is not a
// rotation.
void
RBD_Object::restoreStatePos()
{
    state->changePosition(this, stashedPosition, stashedOrientation);
}

void
RBD_Object::restoreStateVel()
{
    state->changeVelocity(this, stashedVelocity, stashedAngularVelocity);
}

void
RBD_Object::restoreState()
{
    restoreStatePos();
    restoreStateVel();
}

// Rebuilds the stashed pose as a turn about the pivot p followed by the stashed translation. With
// p = (1,0,0), a quarter turn about z and a stashed position of (0,0,5), the point (2,0,0) becomes
// (1,0,0) relative to p, turns to (0,1,0), and ends at (1,1,5).
void
RBD_Object::getStashedTransform(UT_DMatrix4 &xform) const
{
    const UT_Vector3 p = state->getOptions().getOptionV3("p");
    stashedOrientation.getTransformMatrix(xform);
    xform.pretranslate(-p);
    xform.translate(p);
    xform.translate(stashedPosition);
}

// The angular part acts on the arm from the world pivot t + p to pos, so at the pivot only the
// linear change remains. Without a prediction the change is zero.
UT_Vector3
RBD_Object::getPredictedVelocityChange(const UT_Vector3 &pos) const
{
    if (!hasPrediction)
        return UT_Vector3(0, 0, 0);
    return predictedVelocityChange +
           predictedAngularChange.cross(pos - state->cachedT() - state->cachedP());
}

// Limits the shift to one per stash flag and to a record that moves by itself: glue links,
// constrained degrees of freedom and pins tie its pose to something else, and a mass of 0 is
// excluded as well.
bool
RBD_Object::canShiftStash() const
{
    return hasPrediction && alone && !stashShifted && !isGlueChild && !hasGlueSubObjects() &&
           !hasConstrainedDOF && !pinObjects.entries() &&
           state->cachedMass() > 0;
}

// ---- collision set-up -------------------------------------------------------------

void
RBD_Object::initForCollisions(RBD_PrimitiveSpheres *spheres)
{
    // The physical values are updated first, because the radius and box are then measured from the
    // state's pivot and transform. The label decides the source: a ThinPlate works from its
    // geometry, anything else from a signed distance field.
    UT_String label;
    object->getColliderLabel(label);
    const bool thinPlate = label.isstring() && label == "ThinPlate";
    if (thinPlate)
        initFromGeometry();
    else
        initSDF();
    initRadius(spheres);
    initBBox(!thinPlate);
}

void
RBD_Object::initSDF()
{
    if (sdf)
        return;
    // Each child runs its own full set-up, so its own label decides where its box comes from. The
    // initRadius and initBBox calls the parent makes later then find the child already measured.
    for (int i = 0; i < getNumGlueSubObjects(); ++i)
        getNthGlueSubObject(i)->initForCollisions();
    if (geometry)
    {
        sdf = static_cast<const SIM_SDF *>(
            SIM_Data::castConstPointerToType(geometry->getConstNamedSubData("Volume"), "SIM_SDF"));
        // A field is generated only when the geometry carries no Volume of its own.
        if (!sdf)
            sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
                geometry->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
    }
    state->updatePhysicalValues(this, sdf ? &sdf->getSDF() : nullptr, nullptr, false);
}

// Passes the geometry and no field to the state. There is no field pointer to show that this was
// done, so a separate flag prevents a second update.
void
RBD_Object::initFromGeometry()
{
    if (initializedFromGeometry)
        return;
    for (int i = 0; i < getNumGlueSubObjects(); ++i)
        getNthGlueSubObject(i)->initForCollisions();
    state->updatePhysicalValues(this, nullptr, geometry, false);
    initializedFromGeometry = true;
}

namespace
{
// The state turns about p, which leaves p in place, so its world position is t + p for any
// orientation.
UT_Vector3
worldPivot(const RBD_State &state)
{
    return state.getOptions().getOptionV3("t") + state.getOptions().getOptionV3("p");
}

const UT_DMatrix4 &
identity()
{
    static const UT_DMatrix4 theIdentity(1.0);
    return theIdentity;
}

// What inverting the identity gives, found once (geometry transforms are
// mostly the identity).
const UT_DMatrix4 &
identityInverse()
{
    static const UT_DMatrix4 theInverse = [] {
        UT_DMatrix4 m(1.0);
        m.invert();
        return m;
    }();
    return theInverse;
}

// How far the geometry transform stretches, probed along the rows and
// columns of a basis made from it.
fpreal64
geometryStretch(const UT_DMatrix4 &g)
{
    const UT_DMatrix3 m(g);
    UT_Matrix3 basis(m);
    basis.getBasis();
    fpreal64 k = -1;
    for (int i = 0; i < 3; ++i)
    {
        const UT_Vector3D r(basis(i, 0), basis(i, 1), basis(i, 2));
        const UT_Vector3D c(basis(0, i), basis(1, i), basis(2, i));
        // Each ratio is the stretch along one direction, and the largest of the six is kept. A
        // uniform scale of 2 gives 2 in every direction.
        k = std::max(k, (r * m).length() / r.length());
        k = std::max(k, (c * m).length() / c.length());
    }
    return k;
}
} // namespace

// Measures a sphere about the world pivot that covers the children and the primitives. The result
// is the largest reach found, not a sum, and a radius of 0 or more marks the work as done.
void
RBD_Object::initRadius(RBD_PrimitiveSpheres *spheres)
{
    if (radius >= 0)
        return;
    radius = 0;
    const UT_Vector3 c = worldPivot(*state);
    for (int i = 0; i < getNumGlueSubObjects(); ++i)
    {
        RBD_Object *child = getNthGlueSubObject(i);
        child->initRadius();
        // The child's sphere is centred on its own pivot, so the distance between the pivots is
        // added: 3 apart with a child radius of 1 reaches 4.
        const fpreal32 d = (worldPivot(*child->state) - c).length() + child->radius;
        if (d > radius)
            radius = d;
    }
    if (geometry)
    {
        GU_DetailHandle gdh = geometry->getGeometry();
        const GU_Detail *gdp = gdh.isNull() ? nullptr : gdh.readLock();
        if (gdp)
        {
            UT_DMatrix4 sinv, g, ginv;
            state->getInverseTransform(sinv);
            geometry->getTransform(g);
            // The comparison is by bytes, so only an exact identity takes the short path; a matrix
            // holding -0.0 goes through the general inversion.
            const bool plain = std::memcmp(&g, &identity(), sizeof(g)) == 0;
            if (plain)
                ginv = identityInverse();
            else
            {
                ginv = g;
                ginv.invert();
            }
            // The pivot is brought into the detail's own space, undoing the state transform and
            // then the geometry transform. Primitives can then be measured untransformed, with a
            // single scaling at the end.
            const UT_Vector3 cg = rowVecMult(rowVecMult(c, sinv), ginv);
            const int n = gdp->getNumPrimitives();
            const std::vector<UT_BoundingSphere> *kept = nullptr;
            if (spheres)
            {
                // The spheres depend on the detail alone and not on the pivot, so records sharing
                // a detail can share them. The size must match as well, because the list is
                // indexed by primitive number below.
                for (const auto &entry : *spheres)
                    if (entry.first == gdp && entry.second.size() == (size_t)n)
                        kept = &entry.second;
                if (!kept)
                {
                    spheres->emplace_back(gdp, std::vector<UT_BoundingSphere>((size_t)n));
                    std::vector<UT_BoundingSphere> &made = spheres->back().second;
                    for (int i = 0; i < n; ++i)
                    {
                        made[(size_t)i].initialize(1);
                        GEO_PrimBBox::enlargeSphere(*gdp->primitives()(i), made[(size_t)i]);
                    }
                    kept = &made;
                }
            }
            fpreal32 rg = 0;
            UT_BoundingSphere sphere;
            for (int i = 0; i < n; ++i)
            {
                if (kept)
                {
                    rg = std::max(rg, (*kept)[(size_t)i].computeRadius(cg));
                    continue;
                }
                sphere.initialize(1);
                GEO_PrimBBox::enlargeSphere(*gdp->primitives()(i), sphere);
                rg = std::max(rg, sphere.computeRadius(cg));
            }
            // The stretch of the identity is computed instead of taken as 1, so the short path
            // scales by the same number as the general one would.
            static const fpreal64 theIdentityStretch = geometryStretch(identity());
            const fpreal32 r = (fpreal32)(rg * (plain ? theIdentityStretch : geometryStretch(g)));
            if (r > radius)
                radius = r;
            gdh.unlock(gdp);
        }
    }
    if (radius < 0)
        radius = 0;
}

// The box is kept in the record's local space, before the state transform. With useSDF but no
// field found, the geometry is used instead.
void
RBD_Object::initBBox(bool useSDF)
{
    if (bboxValid)
        return;
    UT_DMatrix4 sinv;
    state->getInverseTransform(sinv);
    if (useSDF && sdf)
    {
        const GU_SDF &field = sdf->getSDF();
        bbox.initBounds(field.getOrig(), field.getOrig() + field.getSize());
        if (field.getType() != GU_SDF::SDF_GRID)
        {
            int xdiv, ydiv, zdiv;
            field.getDivisions(xdiv, ydiv, zdiv);
            field.expandBounds(bbox, xdiv, ydiv, zdiv);
        }
        bboxValid = true;
    }
    else if (geometry)
    {
        GU_DetailHandle gdh = geometry->getGeometry();
        const GU_Detail *gdp = gdh.isNull() ? nullptr : gdh.readLock();
        if (gdp)
        {
            // A detail without primitives has no box; the children or the
            // pivot give it instead of an inverted one.
            bboxValid = GEO_PrimBBox::detailBBox(*gdp, &bbox);
            gdh.unlock(gdp);
        }
    }
    for (int i = 0; i < getNumGlueSubObjects(); ++i)
    {
        RBD_Object *child = getNthGlueSubObject(i);
        child->initBBox(useSDF);
        UT_BoundingBox b;
        child->getBBox(b);
        UT_DMatrix4 tc;
        child->state->getTransform(tc);
        // The child's box goes through the child's transform to world space and back through the
        // parent's inverse. Without rotation, a child at x = 5 under a parent at x = 3 turns the
        // range 0 to 1 into 5 to 6, then 2 to 3.
        b.transform(UT_Matrix4(tc * sinv));
        // Until something has filled the box its bounds mean nothing, so the first child's box
        // replaces them; enlarging would mix them in.
        if (bboxValid)
            bbox.enlargeBounds(b);
        else
            bbox = b;
        bboxValid = true;
    }
    if (!bboxValid)
    {
        // With no field, primitives or children, the box shrinks to the pivot. It is p and not t +
        // p because the box is in local space.
        bbox.initBounds(state->getOptions().getOptionV3("p"));
        bboxValid = true;
    }
}
