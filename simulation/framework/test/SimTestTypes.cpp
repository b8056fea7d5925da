/*
 * Registers the test data types once per process and implements the fixture that builds an engine
 * on them. The fixture's constructor triggers the registration, whose creators are functions that
 * take an engine and add a factory to it. make() then asks the engine for data by type name and
 * holds a reference until the fixture is destroyed. The counters and the solver's log are static
 * and nothing here resets them, so a test has to clear them or compare with earlier values.
 */
#include "SimTestTypes.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_PositionSimple.h"
#include "UT_Vector3.h"

int SimTestCounts::theMade = 0;
int SimTestCounts::theDeleted = 0;
int SimTestCounts::theFactoriesDestroyed = 0;
int SimTestCounts::theRefusedDestroyed = 0;

namespace
{

// The counter comes in by pointer, so one class counts the deaths of accepted and refused
// factories separately. It is written in the destructor and must outlive the factory, as the
// static counters do.
class CountingFactory : public SIM_DataFactory
{
public:
    CountingFactory(const char *type, SIM_DataNewFunc n, SIM_DataDeleteFunc d, int *deaths,
                    const SIM_Engine *engine)
        : SIM_DataFactory(type, "Counted", n, d, SIM_Data::getEmptyDopDescription(), engine),
          myDeaths(deaths)
    {
    }
    ~CountingFactory() override { ++*myDeaths; }

private:
    int *myDeaths;
};

void
createSecondCounted(SIM_Engine *engine)
{
    // Registered after the first creator of the same name: always refused.
    SIM_DataFactoryCreator::addDataFactory(
        engine, new CountingFactory("SIM_TestCounted", SIM_TestCounted::constructor,
                                    SIM_TestCounted::destructor,
                                    &SimTestCounts::theRefusedDestroyed, engine));
}

PRM_Name theIntName("count", "Count");
PRM_Name theToggleName("flag", "Flag");
PRM_Name theFloatName("scale", "Scale");
PRM_Name theStringName("label", "Label");
PRM_Name theVectorName("t", "Position");
PRM_Default theIntDefault(3);
PRM_Default theFloatDefault(0.25);
PRM_Default theStringDefault(0, "hello");
PRM_Default theVectorDefaults[] = {PRM_Default(1), PRM_Default(2), PRM_Default(3)};

struct Registration
{
    Registration()
    {
        initializeSIM();
        // This creator has to come before second, whose factory is refused because the name is
        // already taken.
        static SIM_DataFactoryCreator counted(SIM_TestCounted::createDataFactory);
        static SIM_DataFactoryCreator second(createSecondCounted);
        static SIM_DataFactoryCreator opt(SIM_TestOptData::createDataFactory);
        static SIM_DataFactoryCreator alt(SIM_TestAltNoSave::createDataFactory);
        static SIM_DataFactoryCreator root(SIM_TestRoot::createDataFactory);
        static SIM_DataFactoryCreator solver(SIM_TestSolver::createDataFactory);
    }
};

void
registerOnce()
{
    // A function static is constructed on the first call only, so later fixtures register nothing
    // again.
    static Registration theRegistration;
}

} // namespace

void
SIM_TestCounted::createDataFactory(SIM_Engine *engine)
{
    // Written by hand, not through SIM_IMPLEMENT_DATATYPE like the other types, so that a
    // CountingFactory can be passed in.
    SIM_DataFactoryCreator::addDataFactory(
        engine, new CountingFactory("SIM_TestCounted", constructor, destructor,
                                    &SimTestCounts::theFactoriesDestroyed, engine));
}

SIM_Data *
SIM_TestCounted::constructor(const SIM_DataFactory *f)
{
    return new SIM_TestCounted(f);
}

void
SIM_TestCounted::destructor(SIM_Data *d)
{
    delete static_cast<SIM_TestCounted *>(d);
}

void *
SIM_TestCounted::getCastToType(const UT_String &t) const
{
    if (t == "SIM_TestCounted")
        return const_cast<SIM_TestCounted *>(this);
    return SIM_Data::getCastToType(t);
}

const UT_String &
SIM_TestCounted::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_TestCounted");
    return theType;
}

const SIM_DopDescription *
SIM_TestOptData::getDescription()
{
    // Static because the description, itself returned by pointer, refers to these templates. The
    // empty PRM_Template ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &theIntName, &theIntDefault),
        PRM_Template(PRM_TOGGLE, 1, &theToggleName),
        PRM_Template(PRM_FLT_J, 1, &theFloatName, &theFloatDefault),
        PRM_Template(PRM_STRING, 1, &theStringName, &theStringDefault),
        PRM_Template(PRM_XYZ_J, 3, &theVectorName, theVectorDefaults), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "testopt", "Test Options", "TestOpt",
                                                   "SIM_TestOptData", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_TestOptData, SIM_Data, "Test Options", getDescription())
SIM_IMPLEMENT_DATATYPE(SIM_TestAltNoSave, SIM_Data, "Test Alternate",
                       SIM_Data::getEmptyDopDescription())
SIM_IMPLEMENT_DATATYPE(SIM_TestRoot, SIM_RootData, "Test Root", SIM_Data::getEmptyDopDescription())

bool
SIM_TestRoot::getMatchesStringSubclass(const char *pattern) const
{
    return getName().match(pattern, true);
}

SimFrameworkTest::SimFrameworkTest()
{
    // Registration goes first, so that the creators exist when the engine is built.
    registerOnce();
    myEngine = new SimTestEngine();
}

SimFrameworkTest::~SimFrameworkTest()
{
    // References are dropped while the engine still exists, since the data came from it.
    for (SIM_Data *d : myHeld)
        d->decrementReferenceCount();
    delete myEngine;
}

SIM_Data *
SimFrameworkTest::make(const char *type)
{
    SIM_Data *d = myEngine->newData(type);
    // EXPECT_NE lets the test go on, so a null reaches the caller but stays out of myHeld, which
    // the destructor dereferences.
    EXPECT_NE(d, nullptr) << type;
    if (d)
    {
        d->incrementReferenceCount();
        myHeld.push_back(d);
    }
    return d;
}

std::vector<std::pair<int, bool>> SIM_TestSolver::theLog;

int
SIM_TestSolver::solveSingleObjectSubclass(SIM_Engine &, SIM_Object &object, SIM_ObjectArray &,
                                          const SIM_Time &, bool newobject)
{
    // Logged before anything can fail, so an object appears here even when the solve returns 0.
    theLog.emplace_back(object.getObjectId(), newobject);
    // An existing Position is reused, so steps add up: with step 0.5 and x at 0, two solves give
    // 0.5 and then 1.
    SIM_Data *pos = object.createNamedSubData("Position", "SIM_PositionSimple",
                                              SIM_SUBDATA_RETURN_EXISTING);
    SIM_PositionSimple *p = static_cast<SIM_PositionSimple *>(SIM_Data::castPointerToType(pos, "SIM_PositionSimple"));
    if (!p)
        return 0;
    UT_Vector3 t = p->getOptions().getOptionV3("t");
    t.x() += (fpreal32)getOptions().getOptionF("step");
    p->getOptions().setOptionV3("t", t);
    return 1;
}

SIM_IMPLEMENT_DATATYPE(SIM_TestSolver, SIM_SingleSolver, "Test Solver",
                       SIM_Data::getEmptyDopDescription())
