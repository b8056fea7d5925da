#ifndef SIMDATATEST_H
#define SIMDATATEST_H

// A fresh engine per test with the core types registered, and helpers to
// make items and simple geometry.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class GU_Detail;
class SIM_Object;

class SimDataEngine : public SIM_Engine
{
public:
    SimDataEngine() : SIM_Engine(nullptr) {}

    struct Error
    {
        int myCode;
        UT_ErrorSeverity mySeverity;
    };
    mutable std::vector<Error> myErrors;

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int code, const char *,
                          UT_ErrorSeverity severity) const override
    {
        myErrors.push_back({code, severity});
    }
};

class SimDataTest : public ::testing::Test
{
protected:
    SimDataTest();
    ~SimDataTest() override;

    // A new item held by the test; released at the end.
    SIM_Data *make(const char *type);
    template <typename T> T *makeAs(const char *type)
    {
        return static_cast<T *>(SIM_Data::castPointerToType(make(type), type));
    }
    // An object of the engine's current state.
    SIM_Object *newObject();
    // The binary packet of an item.
    static std::string packet(const SIM_Data &data);
    // Loads a packet into an item; the result of the load.
    static bool loadPacket(SIM_Data &data, const std::string &bytes);

    // A detail with the points given and one closed polygon per list of
    // point numbers.
    static GU_Detail *makeDetail(const std::vector<UT_Vector3> &points,
                                 const std::vector<std::vector<int>> &polys);

    SimDataEngine *myEngine;
    std::vector<SIM_Data *> myHeld;
};

#endif
