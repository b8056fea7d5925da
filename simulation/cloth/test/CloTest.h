#ifndef CLOTEST_H
#define CLOTEST_H

// A fresh engine per test with the core and the cloth types known.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class CLO_MatrixPattern;

class CloEngine : public SIM_Engine
{
public:
    CloEngine() : SIM_Engine(nullptr) {}

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                          UT_ErrorSeverity) const override
    {
    }
};

class CloTest : public ::testing::Test
{
protected:
    CloTest();
    ~CloTest() override;

    // A new item held by the test.
    SIM_Data *make(const char *type);
    template <typename T> T *makeAs(const char *type)
    {
        return static_cast<T *>(SIM_Data::castPointerToType(make(type), type));
    }
    CLO_MatrixPattern *makePattern() { return makeAs<CLO_MatrixPattern>("CLO_MatrixPattern"); }

    CloEngine *myEngine;
    std::vector<SIM_Data *> myHeld;
};

void expectNear(const UT_Vector3 &a, const UT_Vector3 &b, float tol = 1e-5f);
void expectNear(const UT_Matrix3 &a, const UT_Matrix3 &b, float tol = 1e-5f);

#endif
