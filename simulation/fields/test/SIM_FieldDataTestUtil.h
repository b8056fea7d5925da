/*
 * Gives field tests a fixture that creates simulation data through one shared engine and deletes
 * it after each test. Tests get objects from make and leave freeing them to TearDown; packet turns
 * an object into bytes and load fills one from bytes.
 */
#ifndef SIM_FIELDDATATESTUTIL_H
#define SIM_FIELDDATATESTUTIL_H

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Options.h"
#include "UT_IStream.h"
#include "UT_OStrStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

#include <gtest/gtest.h>

#include <string>

// Field data made by the registered factories of one engine.
class SIM_FieldDataTest : public ::testing::Test
{
protected:
    static SIM_Engine &engine()
    {
        // Created on first use and never deleted, so initializeSIM runs once per process however
        // many tests share the engine.
        static SIM_Engine *theEngine = [] {
            initializeSIM();
            return new SIM_Engine(nullptr);
        }();
        return *theEngine;
    }
    template <typename T> T *make(const char *type)
    {
        SIM_Data *d = engine().newData(type);
        EXPECT_TRUE(d) << type;
        // The base pointer is kept, not the cast one, because deleteData takes it back in
        // TearDown.
        myMade.push_back(d);
        return static_cast<T *>(SIM_Data::castPointerToType(d, type));
    }
    void TearDown() override
    {
        for (SIM_Data *d : myMade)
            engine().deleteData(d);
    }
    static std::string packet(const SIM_Data &d)
    {
        UT_OStrStream os;
        d.save(os);
        // Copying by count keeps embedded zero bytes. str() freezes the stream's buffer, so it
        // must be unfrozen afterwards for the stream to free it.
        std::string s(os.str(), (size_t)os.pcount());
        os.freeze(false);
        return s;
    }
    static bool load(SIM_Data &d, const std::string &bytes)
    {
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        if (cpio.open(is, name) != 0)
            return false;
        const bool ok = d.load(is);
        cpio.close(is);
        return ok;
    }

    std::vector<SIM_Data *> myMade;
};

#endif
