#include "SIM_FieldDataTestUtil.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimMetaBall.h"
#include "GU_SDF.h"
#include "SIM_GeometryCopy.h"
#include "SIM_SDF.h"
#include "UT_Matrix4.h"

#include <string>
#include <vector>

class SIM_SDFTest : public SIM_FieldDataTest
{
protected:
    // Geometry data holding the corners of the unit box (points only).
    SIM_Geometry *unitBox()
    {
        SIM_Geometry *g = make<SIM_GeometryCopy>("SIM_GeometryCopy");
        GU_Detail *gdp = new GU_Detail();
        for (int i = 0; i < 8; ++i)
            gdp->insertPoint()->setPos(UT_Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        g->setOwnGeometry(gdh);
        return g;
    }
    static const SIM_SDF *volumeOf(const SIM_Data &parent, int mode)
    {
        SIM_SDF *sdf = static_cast<SIM_SDF *>(SIM_Data::castPointerToType(
            parent.getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
        EXPECT_TRUE(sdf);
        sdf->getOptions().setOptionI("mode", mode);
        return sdf;
    }
};

TEST_F(SIM_SDFTest, WithoutGeometryEveryVoxelReadsOne)
{
    SIM_Data *parent = make<SIM_Data>("SIM_EmptyData");
    const SIM_SDF *sdf = volumeOf(*parent, 0);
    const GU_SDF &v = sdf->getSDF();
    ASSERT_TRUE(v.getVoxelArray());
    EXPECT_EQ(v.getOrig(), UT_Vector3(-1, -1, -1));
    EXPECT_EQ(v.getSize(), UT_Vector3(2, 2, 2));
    EXPECT_EQ((*v.getVoxelArray())(3, 4, 9), 1.0f);
    EXPECT_FALSE(sdf->getNeedsInitialization());
    EXPECT_EQ(sdf->getOptions().getOptionV3("div"), UT_Vector3(10, 10, 10));
    EXPECT_EQ(sdf->getMipMap(), nullptr);
}

TEST_F(SIM_SDFTest, ModesAndGeometryTransform)
{
    SIM_Geometry *g = unitBox();
    // mode 2 is the library's implicit box; 7 leaves its default mode (ray
    // intersection), which finds no surface among bare points.
    const GU_SDF &box = volumeOf(*g, 2)->getSDF();
    EXPECT_TRUE(box.hasShape());
    EXPECT_NEAR(box.getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)), -0.5f, 1e-5f);
    SIM_Geometry *h = unitBox();
    EXPECT_TRUE(volumeOf(*h, 7)->getSDF().isEmpty());

    SIM_Geometry *moved = unitBox();
    UT_DMatrix4 xform(1.0);
    xform(3, 0) = 2.0;
    moved->setOwnTransform(new UT_DMatrix4(xform));
    const GU_SDF &shifted = volumeOf(*moved, 2)->getSDF();
    EXPECT_NEAR(shifted.getDistance(UT_Vector3(2.5f, 0.5f, 0.5f)), -0.5f, 1e-5f);
    EXPECT_NEAR(shifted.getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)), 1.5f, 1e-5f);
    // The object's geometry itself is not moved.
    const GU_Detail *gdp = moved->getGeometry().readLock();
    EXPECT_EQ(gdp->points()(1)->getPos().x(), 1.0f);
    moved->getGeometry().unlock(gdp);
}

TEST_F(SIM_SDFTest, SaveBuildsLoadMarksUpToDate)
{
    SIM_Geometry *g = unitBox();
    const SIM_SDF *sdf = volumeOf(*g, 3);
    EXPECT_TRUE(sdf->getNeedsInitialization());
    const std::string bytes = packet(*sdf);
    EXPECT_FALSE(sdf->getNeedsInitialization());

    SIM_Geometry *other = make<SIM_GeometryCopy>("SIM_GeometryCopy");
    SIM_SDF *back = static_cast<SIM_SDF *>(SIM_Data::castPointerToType(
        other->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
    ASSERT_TRUE(load(*back, bytes));
    EXPECT_FALSE(back->getNeedsInitialization());
    // The loaded sphere, not an empty volume built from the empty parent.
    EXPECT_TRUE(back->getSDF().hasShape());
    EXPECT_NEAR(back->getSDF().getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)),
                sdf->getSDF().getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)), 1e-6f);
    EXPECT_FALSE(load(*back, bytes.substr(0, bytes.size() - 20)));

    // Data not below geometry never builds; its packet still loads.
    SIM_SDF *alone = make<SIM_SDF>("SIM_SDF");
    SIM_SDF *again = make<SIM_SDF>("SIM_SDF");
    EXPECT_TRUE(load(*again, packet(*alone)));
    EXPECT_TRUE(again->getSDF().isEmpty());
}

namespace
{
// An engine that keeps the messages of the errors it is given.
class SIM_SDFTestEngine : public SIM_Engine
{
public:
    SIM_SDFTestEngine() : SIM_Engine(nullptr) {}
    mutable std::vector<std::string> myMessages;

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *msg,
                          UT_ErrorSeverity severity) const override
    {
        myMessages.push_back(std::string(severity == UT_ERROR_WARNING ? "warning: " : "other: ") +
                             (msg ? msg : ""));
    }
};
} // namespace

// Mode 1 builds the field of the geometry's metaballs: one wyvill ball of
// radius 2 and weight 2 reaches 1 on the sphere of radius 1 about its
// centre, so the field is |p - c| - 1.  Geometry without metaballs builds
// an empty field, and that is reported.
TEST_F(SIM_SDFTest, MetaBallsModeBuildsTheBallsFieldOrSaysWhyNot)
{
    engine(); // the types are registered
    SIM_SDFTestEngine local;
    auto geometry = [&](bool ball) {
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            local.newData("SIM_GeometryCopy"), "SIM_Geometry"));
        GU_Detail *gdp = new GU_Detail();
        GU_PrimMetaBallParms parms(gdp);
        parms.xform = UT_Matrix4(1.0f);
        parms.xform(0, 0) = parms.xform(1, 1) = parms.xform(2, 2) = 2;
        parms.xform(3, 1) = 1;
        parms.weight = 2;
        if (ball)
            GU_PrimMetaBall::build(parms);
        else
            gdp->insertPoint()->setPos(UT_Vector3(0, 1, 0));
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        g->setOwnGeometry(gdh);
        return g;
    };
    SIM_Geometry *balls = geometry(true);
    SIM_SDF *sdf = const_cast<SIM_SDF *>(volumeOf(*balls, 1));
    sdf->getOptions().setOptionV3("div", UT_Vector3(40, 40, 40));
    const GU_SDF &field = sdf->getSDF();
    ASSERT_TRUE(field.getVoxelArray());
    const float voxel = field.getVoxelSize().x();
    for (float r : {0.5f, 1.0f, 1.5f})
        for (const UT_Vector3 &dir : {UT_Vector3(1, 0, 0), UT_Vector3(0, 0.6f, -0.8f)})
            EXPECT_NEAR(field.getDistance(UT_Vector3(0, 1, 0) + dir * r), r - 1, 0.5f * voxel) << r;
    EXPECT_TRUE(local.myMessages.empty());

    SIM_Geometry *bare = geometry(false);
    EXPECT_TRUE(volumeOf(*bare, 1)->getSDF().isEmpty());
    ASSERT_EQ(local.myMessages.size(), 1u);
    EXPECT_EQ(local.myMessages[0], "warning: the signed-distance field (mode 1) could not be "
                                   "built: the geometry holds no metaball primitives (or the "
                                   "grid would pass 2^28 voxels)");
    local.deleteData(balls);
    local.deleteData(bare);
}
