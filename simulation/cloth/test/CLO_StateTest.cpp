// Cloth state, physical parameters and the small utilities.

#include "CloTest.h"

#include "CLO_PhysicalParms.h"
#include "CLO_State.h"
#include "CLO_Utils.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

#include <cmath>
#include <sstream>
#include <string>

namespace
{
// Turns a data object into its saved bytes, so that a test can cut them short, load them into
// another object or compare two saves byte for byte.
std::string
packetOf(const SIM_Data &d)
{
    std::ostringstream os;
    d.save(os);
    return os.str();
}

// Reads one packet into an existing object. The packet's header names the type it was saved from,
// and load() runs only when that name equals the type of d. A false result therefore means an
// unreadable header, a type mismatch or a body that load() rejected.
bool
loadPacket(SIM_Data &d, const std::string &bytes)
{
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    bool ok = false;
    // The order matters: open() consumes the header and fills in the name, which leaves the stream
    // at the body that load() reads. The null check on the name has to come before the comparison.
    if (cpio.open(is, name) == 0 && name.buffer() && d.getDataType() == name)
        ok = d.load(is);
    cpio.close(is);
    return ok;
}

// Builds a detail holding one closed triangle. build() appends the three points itself, so a, b
// and c become points 0, 1 and 2 in that order. The caller owns the result and must delete it.
GU_Detail *
triangle(const UT_Vector3 &a, const UT_Vector3 &b, const UT_Vector3 &c)
{
    GU_Detail *gdp = new GU_Detail;
    GU_PrimPoly *p = GU_PrimPoly::build(gdp, 3, 0, 1);
    p->getVertex(0).getPt()->setPos(a);
    p->getVertex(1).getPt()->setPos(b);
    p->getVertex(2).getPt()->setPos(c);
    return gdp;
}

using CloStateTest = CloTest;
} // namespace

TEST_F(CloStateTest, NewStateAndParameterDefaults)
{
    CLO_State *s = makeAs<CLO_State>("CLO_State");
    ASSERT_NE(s, nullptr);
    const SIM_Options &o = s->getOptions();
    EXPECT_EQ(o.getOptionI("substeps"), 1);
    EXPECT_EQ(o.getOptionI("substepwait"), 2);
    EXPECT_EQ(o.getOptionI("substepsuccess"), 0);
    EXPECT_FALSE(o.getOptionB("failed"));
    EXPECT_FALSE(o.getOptionB("substepgrowtest"));
    for (const char *t : {"totalsubsteps", "totaliter", "totalstrainiter", "totalstrainrateiter"})
        EXPECT_EQ(o.getOptionI(t), 0) << t;
    // isstring() is false for both a null and an empty string, so either counts as no reason.
    UT_String reason;
    o.getOptionS("failreason", reason);
    EXPECT_TRUE(!reason.isstring());

    CLO_PhysicalParms *p = makeAs<CLO_PhysicalParms>("CLO_PhysicalParms");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(SIM_Data::castPointerToType(p, "SIM_PhysicalParms"), nullptr);
    // The options return a wider floating type. Narrowing to float compares the value at the
    // precision of the literal.
    EXPECT_FLOAT_EQ((float)p->getOptions().getOptionF("density"), 0.1f);
    EXPECT_FLOAT_EQ((float)p->getOptions().getOptionF("thickness"), 0.01f);
    EXPECT_FLOAT_EQ((float)p->getOptions().getOptionF("friction"), 0.9f);
    EXPECT_FLOAT_EQ((float)p->getOptions().getOptionF("dynamicfriction"), 1.0f);
}

TEST_F(CloStateTest, PerPointValuesKeepTheirCountAndTravel)
{
    CLO_State *s = makeAs<CLO_State>("CLO_State");
    s->setNumPoints(3);
    // The last of the three new entries already holds -1. Zero would not do as the unset mark if
    // it can also be a real state.
    EXPECT_EQ(s->getCollisionStates()(2), -1);
    s->getAccelerations()(1) = UT_Vector3(1.5f, -2, 0.1f);
    s->getCollisionStates()(1) = 3;
    // Setting the count it already has must leave the arrays alone. The shrink at the end of this
    // test shows the opposite case.
    s->setNumPoints(3);
    EXPECT_EQ(s->getAccelerations()(1), UT_Vector3(1.5f, -2, 0.1f));
    EXPECT_EQ(s->getCollisionStates()(1), 3);

    // Saved and loaded, the state continues with the same values (bits).
    s->getOptions().setOptionI("substeps", 8);
    // Taken after the option and both arrays are set, so a single packet has to carry all of them.
    const std::string bytes = packetOf(*s);
    CLO_State *t = makeAs<CLO_State>("CLO_State");
    ASSERT_TRUE(loadPacket(*t, bytes));
    EXPECT_EQ(t->getOptions().getOptionI("substeps"), 8);
    ASSERT_EQ(t->getAccelerations().entries(), 3u);
    EXPECT_EQ(t->getAccelerations()(1), UT_Vector3(1.5f, -2, 0.1f));
    EXPECT_EQ(t->getCollisionStates()(1), 3);
    EXPECT_EQ(t->getCollisionStates()(0), -1);
    // Saving the loaded state again must give identical bytes, which also covers saved values that
    // have no check of their own here.
    EXPECT_EQ(packetOf(*t), bytes);

    // A cut packet fails and keeps the values there were.
    CLO_State *u = makeAs<CLO_State>("CLO_State");
    // One point, against three in the packet, so a load that resized the arrays before failing
    // would show in the count.
    u->setNumPoints(1);
    EXPECT_FALSE(loadPacket(*u, bytes.substr(0, bytes.size() - 4)));
    EXPECT_EQ(u->getAccelerations().entries(), 1u);

    CLO_State *copy = makeAs<CLO_State>("CLO_State");
    // The sharing mode concerns subdata; the per-point arrays belong to the state itself and have
    // to come across as well.
    copy->makeEqual(s, SIM_SUBDATA_CLEAR_AND_SHARE);
    EXPECT_EQ(copy->getCollisionStates()(1), 3);

    // Going from 3 points to 2 resets even the entries that still exist: point 1 held (1.5, -2,
    // 0.1) and state 3, and now reads zero and -1.
    s->setNumPoints(2);
    EXPECT_EQ(s->getAccelerations()(1), UT_Vector3(0, 0, 0));
    EXPECT_EQ(s->getCollisionStates()(1), -1);
}

TEST_F(CloStateTest, FailStageMessages)
{
    // Position in this table is the numeric value of the stage, 0 to 5, so reordering the enum
    // means reordering these texts.
    const char *const expect[] = {
        "due to instability, likely bad forces or force model parameters",
        "due to fast stretching",
        "due to stretching caused by collisions",
        "due to stretching caused by cloth/volume collision",
        "due to cloth/cloth collision processing failure",
        "due to stretching caused by cloth/cloth or self-collision",
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(CLO_Utils::getFailStageMessage((CLO_FailStepStage)i), expect[i]);
    // Outside the table: a generic text, never a read past it.
    for (int i : {-1, 6, 1000})
        EXPECT_STREQ(CLO_Utils::getFailStageMessage((CLO_FailStepStage)i),
                     "due to an unknown failure");
}

TEST_F(CloStateTest, EdgeVertexId)
{
    GU_Detail *gdp = triangle(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0));
    const GEO_Primitive &prim = *gdp->primitives()(0);
    // The id is the vertex at which the edge starts in winding order, whichever way round the ends
    // are given. Edges 0-1, 1-2 and 2-0 give 0, 1 and 2, so the closing edge yields 2 and not the
    // smaller end.
    EXPECT_EQ(CLO_Utils::getEdgeVertexId(prim, 2, 0), 2);
    EXPECT_EQ(CLO_Utils::getEdgeVertexId(prim, 0, 2), 2);
    EXPECT_EQ(CLO_Utils::getEdgeVertexId(prim, 1, 0), 0);
    EXPECT_EQ(CLO_Utils::getEdgeVertexId(prim, 1, 2), 1);
    // The triangle has no 5, so there is no such edge and the answer is -1.
    EXPECT_EQ(CLO_Utils::getEdgeVertexId(prim, 0, 5), -1);
    delete gdp;
}

TEST_F(CloStateTest, DistributeDeltav)
{
    const UT_Matrix3 I(1), none;
    // Outputs for one side of a call. Each case declares fresh zeroed ones, so the checks see the
    // effect of a single call.
    struct Side
    {
        UT_Vector3 dv{0, 0, 0}, reaction{0, 0, 0};
        int count = 0;
    };
    // Equal masses: each side half of |dv| along its filtered direction.
    {
        Side a, b;
        EXPECT_TRUE(CLO_Utils::distributeDeltav(UT_Vector3(0, 0, 2), a.dv, a.count, a.reaction, I,
                                                1, b.dv, b.count, b.reaction, I, 1, 0.5f));
        // The sides move in opposite directions, and the difference between them, 1 - (-1), is the
        // full 2 that was asked for.
        expectNear(a.dv, UT_Vector3(0, 0, 1));
        expectNear(b.dv, UT_Vector3(0, 0, -1));
        EXPECT_EQ(a.count, 1);
        EXPECT_EQ(b.count, 1);
    }
    // Masses 1 and 3: the light side takes three quarters.
    {
        Side a, b;
        EXPECT_TRUE(CLO_Utils::distributeDeltav(UT_Vector3(4, 0, 0), a.dv, a.count, a.reaction, I,
                                                1, b.dv, b.count, b.reaction, I, 3, 0.5f));
        // A side's share is the other side's mass over the sum: 3/4 of 4 is 3 for A and 1/4 of 4
        // is 1 for B. Momentum cancels, as 1 * 3 + 3 * (-1) = 0.
        expectNear(a.dv, UT_Vector3(3, 0, 0));
        expectNear(b.dv, UT_Vector3(-1, 0, 0));
    }
    // B's filter removes the direction: A takes all, B gets the reaction.
    {
        Side a, b;
        EXPECT_TRUE(CLO_Utils::distributeDeltav(UT_Vector3(0, 2, 0), a.dv, a.count, a.reaction, I,
                                                2, b.dv, b.count, b.reaction, none, 1, 0.5f));
        expectNear(a.dv, UT_Vector3(0, 2, 0));
        EXPECT_EQ(b.count, 0);
        // The reaction is the moving side's mass times its change, divided by the last argument: 2
        // * 2 / 0.5 = 8, along A's motion.
        expectNear(b.reaction, UT_Vector3(0, 2 * 2 / 0.5f, 0));
        expectNear(b.dv, UT_Vector3(0, 0, 0));
    }
    // Only B moves.
    {
        Side a, b;
        EXPECT_TRUE(CLO_Utils::distributeDeltav(UT_Vector3(0, 2, 0), a.dv, a.count, a.reaction,
                                                none, 2, b.dv, b.count, b.reaction, I, 1, 0.5f));
        expectNear(b.dv, UT_Vector3(0, -2, 0));
        // The mirrored case uses B's mass and B's direction, which gives -2 * 1 / 0.5 = -4.
        expectNear(a.reaction, UT_Vector3(0, -2 * 1 / 0.5f, 0));
        EXPECT_EQ(a.count, 0);
    }
    // Nothing to give: neither side moves, a zero dv, no mass on either
    // side (a mass <= 0 is immovable); nothing applied.
    struct Bad
    {
        // Labels failures and also selects the special branch in the loop below, so the "masses
        // cancel" text must match in both places.
        const char *what;
        UT_Vector3 dv;
        UT_Matrix3 fa, fb;
        float ma, mb;
    } const bad[] = {
        {"both filtered", UT_Vector3(1, 0, 0), none, none, 1, 1},
        {"zero dv", UT_Vector3(0, 0, 0), I, I, 1, 1},
        {"no mass", UT_Vector3(1, 0, 0), I, I, 0, 0},
        {"masses cancel", UT_Vector3(1, 0, 0), I, I, 1, -1},
    };
    for (const Bad &c : bad)
    {
        Side a, b;
        const bool ok = CLO_Utils::distributeDeltav(c.dv, a.dv, a.count, a.reaction, c.fa, c.ma,
                                                    b.dv, b.count, b.reaction, c.fb, c.mb, 0.5f);
        // The masses add up to zero, so a share computed by dividing by their sum would not be
        // finite.
        if (std::string(c.what) == "masses cancel")
        {
            // B (mass -1) is immovable: A alone takes dv, nothing is NaN.
            EXPECT_TRUE(ok);
            expectNear(a.dv, UT_Vector3(1, 0, 0));
            EXPECT_EQ(b.count, 0);
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(a.count + b.count, 0) << c.what;
        // Compared exactly, not with a tolerance, because a refused call has to leave the outputs
        // untouched.
        EXPECT_EQ(a.dv, UT_Vector3(0, 0, 0)) << c.what;
        EXPECT_EQ(b.dv, UT_Vector3(0, 0, 0)) << c.what;
        EXPECT_EQ(a.reaction + b.reaction, UT_Vector3(0, 0, 0)) << c.what;
    }
}

TEST_F(CloStateTest, HighlightEdge)
{
    // Right triangle of area 2: N = unit z times sqrt(2) / 20.
    GU_Detail *gdp = triangle(UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(0, 2, 0));
    const GEO_PrimPoly *prim = static_cast<const GEO_PrimPoly *>(gdp->primitives()(0));
    CLO_Utils::highlightEdge(*gdp, *prim, 0, UT_Vector3(1, 0, 0));
    // The source triangle stays as primitive 0 and two four-point polygons are added. They share
    // no points, hence 3 + 2 * 4 = 11.
    ASSERT_EQ(gdp->getNumPrimitives(), 3);
    ASSERT_EQ(gdp->getNumPoints(), 11);
    // C is the triangle's centroid; A and B are the ends of edge 0.
    const UT_Vector3 C(2 / 3.0f, 2 / 3.0f, 0), A(0, 0, 0), B(2, 0, 0);
    const UT_Vector3 N(0, 0, std::sqrt(2.0f) / 20);
    // The band runs along the edge, from slightly outside it to a quarter of the way towards the
    // centroid. At A the corners are (-1/30, -1/30, 0) and (1/6, 1/6, 0).
    const UT_Vector3 band[4] = {1.05f * A - 0.05f * C, 0.75f * A + 0.25f * C,
                                0.75f * B + 0.25f * C, 1.05f * B - 0.05f * C};
    for (int i = 0; i < 4; ++i)
    {
        // Primitive 1 lies on the +N side of the face and primitive 2 on the -N side, with the
        // same corner order.
        const UT_Vector4 &p = gdp->primitives()(1)->getVertex(i).getPt()->getPos();
        const UT_Vector4 &q = gdp->primitives()(2)->getVertex(i).getPt()->getPos();
        expectNear(UT_Vector3(p.x(), p.y(), p.z()), band[i] + N);
        expectNear(UT_Vector3(q.x(), q.y(), q.z()), band[i] - N);
    }
    const int off = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    // A negative offset means there is no colour attribute, so this must hold before the offset is
    // used to read one.
    ASSERT_GE(off, 0);
    EXPECT_FLOAT_EQ(gdp->primitives()(2)->castAttribData<float>(off)[0], 1);
    delete gdp;
}

TEST_F(CloStateTest, RegisteredTypes)
{
    for (const char *type : {"CLO_Forces_Mix", "CLO_MatrixPattern", "CLO_PhysicalParms",
                             "CLO_State"})
    {
        SIM_Data *d = make(type);
        ASSERT_NE(d, nullptr) << type;
        // The reported type must equal the name used for creation; loadPacket relies on the same
        // name to match a packet to its object.
        EXPECT_STREQ(d->getDataType().buffer(), type);
    }
}
