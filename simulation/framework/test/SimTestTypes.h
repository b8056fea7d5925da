#ifndef SIMTESTTYPES_H
#define SIMTESTTYPES_H

// Data types for the framework tests, registered once per test process.

#include "SIM_DataUtils.h"
#include "SIM_Engine.h"
#include "SIM_OptionsUser.h"
#include "SIM_RootData.h"
#include "SIM_SingleSolver.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Counts what its factory makes and deletes, and factory deaths.
struct SimTestCounts
{
    static int theMade;
    static int theDeleted;
    static int theFactoriesDestroyed;
    static int theRefusedDestroyed;
};

class SIM_TestCounted : public SIM_Data
{
protected:
    explicit SIM_TestCounted(const SIM_DataFactory *f) : SIM_Data(f) { ++SimTestCounts::theMade; }
    ~SIM_TestCounted() override { ++SimTestCounts::theDeleted; }

    SIM_DECLARE_DATATYPE(SIM_TestCounted)
};

// One parameter of every simple option type, with defaults.
class SIM_TestOptData : public SIM_Data, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getDescription();

protected:
    explicit SIM_TestOptData(const SIM_DataFactory *f) : SIM_Data(f), SIM_OptionsUser(this) {}
    ~SIM_TestOptData() override {}

    SIM_DECLARE_DATATYPE(SIM_TestOptData)
};

// An alternate representation that is not saved to disk.
class SIM_TestAltNoSave : public SIM_Data
{
protected:
    explicit SIM_TestAltNoSave(const SIM_DataFactory *f) : SIM_Data(f) {}
    ~SIM_TestAltNoSave() override {}
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }

    SIM_DECLARE_DATATYPE(SIM_TestAltNoSave)
};

// Root data matched by name patterns.
class SIM_TestRoot : public SIM_RootData
{
public:
    void setName(const char *name) { setRootDataName(name); }

protected:
    explicit SIM_TestRoot(const SIM_DataFactory *f) : SIM_RootData(f) {}
    ~SIM_TestRoot() override {}
    bool getMatchesStringSubclass(const char *pattern) const override;
    void getRootDataIdSubclass(SIM_RootDataId &id) const override { id.myName.harden(getName()); }

    SIM_DECLARE_DATATYPE(SIM_TestRoot)
};

// Adds its option "step" to the x of each object's "Position" (made at 0
// when missing) and logs the objects it solves (id, new flag).
class SIM_TestSolver : public SIM_SingleSolver, public SIM_OptionsUser
{
public:
    static std::vector<std::pair<int, bool>> theLog;

protected:
    explicit SIM_TestSolver(const SIM_DataFactory *f) : SIM_SingleSolver(f), SIM_OptionsUser(this) {}
    ~SIM_TestSolver() override {}
    int solveSingleObjectSubclass(SIM_Engine &engine, SIM_Object &object,
                                  SIM_ObjectArray &feedback, const SIM_Time &timestep,
                                  bool newobject) override;
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &, int, const SIM_Property &) const override
    {
        return getOptions().getOptionF("step");
    }
    int getRequestedCacheSubclass() override { return (int)getOptions().getOptionF("step"); }

    SIM_DECLARE_DATATYPE(SIM_TestSolver)
};

// An engine that records the errors it is given.
class SimTestEngine : public SIM_Engine
{
public:
    SimTestEngine() : SIM_Engine(nullptr) {}

    struct Error
    {
        const SIM_RootData *myRoot;
        const SIM_Data *myData;
        int myCode;
        std::string myMessage;
        UT_ErrorSeverity mySeverity;
    };
    mutable std::vector<Error> myErrors;

protected:
    void addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                          const char *msg, UT_ErrorSeverity severity) const override
    {
        myErrors.push_back({root, data, code, msg ? msg : "", severity});
    }
};

// Registers the core and test types; each test gets a fresh engine.
class SimFrameworkTest : public ::testing::Test
{
protected:
    SimFrameworkTest();
    ~SimFrameworkTest() override;

    // A new item held by the test (count 1); released in the destructor.
    SIM_Data *make(const char *type);

    SimTestEngine *myEngine;
    std::vector<SIM_Data *> myHeld;
};

#endif
