/*
 * Sets up and tears down the engine each test runs against, and builds or serialises what the
 * tests feed it. Items from make() are kept alive by a reference recorded in myHeld, while objects
 * from newObject() are not released here. loadPacket() reads back what packet() writes.
 */
#include "SimDataTest.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"
#include "UT_IStream.h"
#include "UT_TaintCPIO.h"

#include <sstream>

SimDataTest::SimDataTest()
{
    initializeSIM();
    myEngine = new SimDataEngine();
}

SimDataTest::~SimDataTest()
{
    // The references are dropped while the engine that made the items still exists.
    for (SIM_Data *d : myHeld)
        d->decrementReferenceCount();
    delete myEngine;
}

SIM_Data *
SimDataTest::make(const char *type)
{
    SIM_Data *d = myEngine->newData(type);
    // A failed creation marks the test as failed but doesn't stop it, so null can still be
    // returned.
    EXPECT_NE(d, nullptr) << type;
    if (d)
    {
        d->incrementReferenceCount();
        myHeld.push_back(d);
    }
    return d;
}

SIM_Object *
SimDataTest::newObject()
{
    return myEngine->getSimulationObjects().newObject(false, -1);
}

std::string
SimDataTest::packet(const SIM_Data &data)
{
    std::ostringstream os;
    data.save(os);
    return os.str();
}

bool
SimDataTest::loadPacket(SIM_Data &data, const std::string &bytes)
{
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    if (cpio.open(is, name) != 0)
        return false;
    const bool ok = data.load(is);
    cpio.close(is);
    return ok;
}

GU_Detail *
SimDataTest::makeDetail(const std::vector<UT_Vector3> &points,
                        const std::vector<std::vector<int>> &polys)
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    for (const UT_Vector3 &p : points)
    {
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(p);
        pts.push_back(pt);
    }
    for (const std::vector<int> &poly : polys)
    {
        GEO_PrimPoly *prim = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        // Numbers index the points in insertion order and are not range-checked; polygons naming
        // the same number share the point.
        for (int i : poly)
            prim->appendVertex(pts[(size_t)i]);
        prim->close();
    }
    return gdp;
}
