/*
 * Imposes collision boundaries on scalar, vector and matrix fields, with a special route for
 * velocities. Most fields go straight to their own enforceBoundary with a value field of the same
 * kind. With "velocityenforce" on, a vector field goes through enforceVelBoundary instead, which
 * stores the solve's context in members and passes this operator to the field as callback data.
 * The field then calls back through the two static functions for the velocity and surface
 * properties at a position, and both look up the object there through collider. The context
 * pointers are valid only for the length of that call.
 */
#include "GAS_EnforceBoundary.h"

#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_Object.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

// Null pointers mark that no velocity run is active; collider and calculatePhysParms test them
// before use.
GAS_EnforceBoundary::GAS_EnforceBoundary(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory), myUsePhysParms(false), myObject(nullptr), myEngine(nullptr),
      myIndexField(nullptr), myUseVolumeVelocity(false), myUsePointVelocity(false)
{
}

GAS_EnforceBoundary::~GAS_EnforceBoundary() {}

bool
GAS_EnforceBoundary::solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time, SIM_Time)
{
    // Both lookups may come back null and are passed on as they are; a null index field makes
    // collider find no object.
    const SIM_ScalarField *collision = getScalarField(obj, "collision");
    const SIM_IndexField *index = getIndexField(obj, "collisionindex");
    SIM_DataArray data;
    getMatchingData(data, obj, "field");
    for (unsigned i = 0; i < data.entries(); ++i)
    {
        if (SIM_ScalarField *s =
                static_cast<SIM_ScalarField *>(castPointerToType(data(i), "SIM_ScalarField")))
        {
            // The value field is looked up under one name in each branch, but as the kind that
            // matches the field being treated.
            s->enforceBoundary(collision, getScalarField(obj, "collisionvalue"));
            s->handleModification();
        }
        else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                     castPointerToType(data(i), "SIM_VectorField")))
        {
            const SIM_VectorField *value = getVectorField(obj, "collisionvalue");
            // On this route the velocities come from the colliding objects, so "collisionvalue" is
            // not used.
            if (getOptions().getOptionB("velocityenforce"))
                enforceVelBoundary(engine, obj, v, collision, index);
            else
                v->enforceBoundary(collision, value);
            v->handleModification();
        }
        else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                     castPointerToType(data(i), "SIM_MatrixField")))
        {
            m->enforceBoundary(collision, getMatrixField(obj, "collisionvalue"));
            m->handleModification();
        }
    }
    return true;
}

void
GAS_EnforceBoundary::enforceVelBoundary(SIM_Engine &engine, SIM_Object *obj,
                                        SIM_VectorField *velocity,
                                        const SIM_ScalarField *collision,
                                        const SIM_IndexField *index)
{
    // All context has to be in place before the field call below, since the callbacks receive
    // nothing but a position and this operator.
    myObject = obj;
    myEngine = &engine;
    myIndexField = index;
    myUsePhysParms = getOptions().getOptionB("usephysparms");
    // The number is the position in the "veltype" menu: 1 is point, 2 is volume, and 0 leaves both
    // flags off for rigid.
    const int64 type = getOptions().getOptionI("veltype");
    myUsePointVelocity = type == 1;
    myUseVolumeVelocity = type == 2;
    velocity->enforceVelBoundary(collision, gas_calculateVelocity, this, gas_calculatePhysParms,
                                 this);
    // Dropping the pointers keeps a later call from reaching an object or engine of a finished
    // solve.
    myObject = nullptr;
    myEngine = nullptr;
    myIndexField = nullptr;
}

const SIM_Object *
GAS_EnforceBoundary::collider(const UT_Vector3 &pos) const
{
    if (!myIndexField || !myEngine)
        return nullptr;
    const int64 id = myIndexField->getValue(pos);
    // Negative ids name no object. The upper bound protects the cast to int, which would otherwise
    // wrap: 4294967301 would turn into 5 and pick an unrelated object.
    if (id < 0 || id > 0x7fffffff)
        return nullptr;
    return myEngine->getSimulationObjectFromId((int)id);
}

UT_Vector3
GAS_EnforceBoundary::calculateVelocity(const UT_Vector3 &pos) const
{
    if (const SIM_Object *other = collider(pos))
        return other->getVelocityAtPosition(pos, myUseVolumeVelocity, myUsePointVelocity);
    // Where no object is found the boundary counts as standing still.
    return UT_Vector3(0, 0, 0);
}

void
GAS_EnforceBoundary::calculatePhysParms(const UT_Vector3 &pos, float &bounce, float &friction,
                                        float &dynfriction) const
{
    // The outputs are set first so that the early return still hands back defined values, namely
    // no bounce and no friction.
    bounce = friction = dynfriction = 0;
    if (!myUsePhysParms || !myObject)
        return;
    bounce = myObject->getPropertyAtPosition(pos, SIM_PROPERTY_BOUNCE);
    friction = myObject->getPropertyAtPosition(pos, SIM_PROPERTY_FRICTION);
    dynfriction = myObject->getPropertyAtPosition(pos, SIM_PROPERTY_DYNAMICFRICTION);
    // The properties of both objects are multiplied, so a bounce of 0.5 against 0.4 gives 0.2.
    // Without a collider the solved object's own values stand.
    if (const SIM_Object *other = collider(pos))
    {
        bounce *= other->getPropertyAtPosition(pos, SIM_PROPERTY_BOUNCE);
        friction *= other->getPropertyAtPosition(pos, SIM_PROPERTY_FRICTION);
        dynfriction *= other->getPropertyAtPosition(pos, SIM_PROPERTY_DYNAMICFRICTION);
    }
    // Clamping comes after the product: bounce and friction have no upper limit, while dynamic
    // friction ends between 0 and 1, so 1.5 times 0.8 becomes 1 instead of 1.2.
    bounce = std::max(bounce, 0.0f);
    friction = std::max(friction, 0.0f);
    dynfriction = std::min(std::max(dynfriction, 0.0f), 1.0f);
}

UT_Vector3
GAS_EnforceBoundary::gas_calculateVelocity(const UT_Vector3 &pos, void *data)
{
    // The cast holds only because enforceVelBoundary passes this as exactly this class; a pointer
    // to another type sent through void * would be misread.
    return static_cast<const GAS_EnforceBoundary *>(data)->calculateVelocity(pos);
}

void
GAS_EnforceBoundary::gas_calculatePhysParms(const UT_Vector3 &pos, void *data, float &bounce,
                                            float &friction, float &dynfriction)
{
    static_cast<const GAS_EnforceBoundary *>(data)->calculatePhysParms(pos, bounce, friction,
                                                                       dynfriction);
}

const SIM_DopDescription *
GAS_EnforceBoundary::getDopDescription()
{
    static PRM_Name theField("field", "Field");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theValue("collisionvalue", "Collsion Value");
    static PRM_Name theIndex("collisionindex", "Collision Index");
    static PRM_Name theEnforce("velocityenforce", "Velocity Enforcement");
    static PRM_Name theVelType("veltype", "Velocity Type");
    static PRM_Name thePhys("usephysparms", "Use Friction and Bounce");
    // The order of the entries is part of the logic, because enforceVelBoundary compares the
    // chosen position with 1 and 2. The empty name ends the list.
    static PRM_Name theVelTypes[] = {PRM_Name("rigid", "Rigid"), PRM_Name("point", "Point"),
                                     PRM_Name("volume", "Volume"), PRM_Name()};
    static PRM_ChoiceList theVelTypeMenu(1, theVelTypes);
    // The parameter names must equal the strings used in the lookups above, and the empty template
    // ends the list. Both toggles start off, so a new node uses the plain enforceBoundary route.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_STRING, 1, &theValue),
        PRM_Template(PRM_STRING, 1, &theIndex),
        PRM_Template(PRM_TOGGLE, 1, &theEnforce, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &theVelType, PRMzeroDefaults, &theVelTypeMenu),
        PRM_Template(PRM_TOGGLE, 1, &thePhys, PRMzeroDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasenforceboundary", "Gas Enforce Boundary",
                                             "EnforceBoundary", "GAS_EnforceBoundary",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_EnforceBoundary, GAS_SubSolver, "Gas Enforce Boundary",
                       getDopDescription())
