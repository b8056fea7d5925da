// simhost -t and the field guides in simhost's geometry output.

#include "ProgramRun.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_Color.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <utility>

#include <cmath>

namespace
{

const std::string theProgram = SIMHOST_PROGRAM;
// Both paths are built from macros that the build has to define as string literals; no default
// stands in for them.
const std::string theFieldScene = std::string(CORVANE_SOURCE_DIR) + "/examples/sim/fields.json";

// Finds the part anywhere in the text. Expected strings that carry a "\n" therefore also pin where
// a line ends and which line comes directly after it.
bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// One line a type: name, label and data name in columns as wide as their
// longest entry, so that a long label (the thin-plate collider's) keeps
// every data name in one column.
TEST(SimhostTypes, ListsTypesAndTheirOptions)
{
    progtest::Result all = progtest::run({theProgram, "-t"});
    EXPECT_EQ(all.status, 0) << all.err;
    std::istringstream in(all.out);
    size_t dataColumn = std::string::npos, labelColumn = std::string::npos;
    std::map<std::string, std::pair<std::string, std::string>> rows;
    for (std::string line; std::getline(in, line);)
    {
        // The type name ends at the first blank, so this index is also the length of the name.
        const size_t label = line.find(' ');
        if (dataColumn == std::string::npos)
        {
            // the first row's data name has no blank; others may
            labelColumn = line.find_first_not_of(' ', label);
            // The last blank of the first row comes just before its data name. Later rows are
            // measured against this column and not searched again, because a last blank inside a
            // data name would give the wrong place.
            dataColumn = line.rfind(' ') + 1;
        }
        EXPECT_EQ(line.find_first_not_of(' ', label), labelColumn) << line;
        // Stops the test before line[dataColumn] is read below; an empty or short line ends here.
        ASSERT_GT(line.size(), dataColumn) << line;
        // A blank just before the column and a non-blank in it show that the data name starts
        // exactly there, neither earlier nor later.
        EXPECT_TRUE(line[dataColumn - 1] == ' ' && line[dataColumn] != ' ') << line;
        const size_t data = dataColumn;
        std::string text = line.substr(labelColumn, data - labelColumn);
        // Cuts the padding that fills the label column. For "Active Value" followed by blanks the
        // last non-blank is at index 11, so everything from 12 on goes; an all-blank text gives
        // npos, which plus 1 is 0, and is emptied.
        text.erase(text.find_last_not_of(' ') + 1);
        rows[line.substr(0, label)] = {text, line.substr(data)};
    }
    using Row = std::pair<std::string, std::string>;
    // Looking up a type that was not listed inserts a pair of empty strings, so a missing row
    // shows up as a failed comparison and not as a crash.
    EXPECT_EQ(rows["SIM_ScalarField"], Row("ScalarField", "ScalarField"));
    // The blank inside this label is why rows are cut by column and not by words.
    EXPECT_EQ(rows["SIM_ActiveValue"], Row("Active Value", "SolverParms/ActiveValue"));
    // A row with "-" for its data name still fills the last column, which the column checks above
    // rely on.
    EXPECT_EQ(rows["SIM_Impacts"], Row("Impact Information", "-"));

    // Each option: name, kind, default and label; ranges and menus below
    // it, integer menus with the value a scene gives.
    progtest::Result one = progtest::run({theProgram, "-t", "SIM_VectorFieldVisualization"});
    EXPECT_EQ(one.status, 0) << one.err;
    // The newline is part of the match, so nothing may follow the data name on the heading line.
    EXPECT_TRUE(contains(one.out, "SIM_VectorFieldVisualization: VectorFieldVisualization, "
                                  "data name Visualization\n"));
    // The match stops at the quote that opens the label: column widths, kind and default are
    // fixed, while the wording of the label stays free.
    EXPECT_TRUE(contains(one.out, "  guidestreamerlen             float        1  \""))
        << one.out;
    EXPECT_TRUE(contains(one.out, "  guidediv                     3 floats     [10, 10, 10]  \""));
    EXPECT_TRUE(contains(one.out, "  guidebarbs                   toggle       true  \""));

    progtest::Result plain = progtest::run({theProgram, "-t", "SIM_PositionSimple"});
    EXPECT_TRUE(contains(plain.out, "  t                            3 floats     [0, 0, 0]  \""))
        << plain.out;

    progtest::Result sdf = progtest::run({theProgram, "-t", "SIM_SDF"});
    // The three lines are matched as one string, so the menu has to follow its option directly and
    // value 0 has to be its first entry.
    EXPECT_TRUE(contains(sdf.out, "  mode                         integer      0  \"Mode\"\n"
                                  "      menu (value, token, label):\n"
                                  "        0  rayintersect  \"Ray Intersect\"\n"))
        << sdf.out;
    EXPECT_TRUE(contains(sdf.out, "        4  implicitplane  \"Implicit Plane\"\n")) << sdf.out;
    // The range line must come straight after the option it belongs to, with the lower and upper
    // ends marked differently.
    EXPECT_TRUE(contains(sdf.out, "  div                          3 floats     [10, 10, 10]  "
                                  "\"Divisions\"\n      range from 1 (held) to 1000 (slider)\n"))
        << sdf.out;
    EXPECT_TRUE(contains(sdf.out, "\"Show Guide Geometry\"  (guide)\n")) << sdf.out;

    progtest::Result bad = progtest::run({theProgram, "-t", "SIM_Nothing"});
    EXPECT_EQ(bad.status, 1);
    // Compared whole and not searched, so the error stream may hold this one line and nothing
    // else.
    EXPECT_EQ(bad.err, "simhost: no data type is named \"SIM_Nothing\" (simhost -t lists them)\n");
    // The same scene runs with status 0 in FieldGuidesInTheGeometryOutput, so the scene file is
    // not what makes this call fail.
    progtest::Result scene = progtest::run({theProgram, "-t", "SIM_Motion", theFieldScene});
    EXPECT_EQ(scene.status, 1);
}

// Each scene is wrong in one place only, and the message has to name both the bad word and the -t
// call that lists the valid ones.
TEST(SimhostTypes, SceneErrorsPointToTheListing)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("type.json"),
                        "{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_Nope\"}]}]}");
    // The type is one that -t describes in the test above, so the run gets past the type and fails
    // on the option.
    progtest::writeFile(dir.file("opt.json"),
                        "{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": "
                        "\"SIM_PositionSimple\", \"options\": {\"nope\": 1}}]}]}");
    progtest::Result t = progtest::run({theProgram, dir.file("type.json")});
    EXPECT_EQ(t.status, 1);
    // Searched for as a part, which leaves the program free to put other text around the message.
    EXPECT_TRUE(contains(t.err, "no data type is named \"SIM_Nope\" (simhost -t lists them)"))
        << t.err;
    progtest::Result o = progtest::run({theProgram, dir.file("opt.json")});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(contains(o.err, "\"SIM_PositionSimple\" has no option \"nope\" (simhost -t "
                                "SIM_PositionSimple lists them)"))
        << o.err;
}

// The example scene's density slice (black-body ramp at 0.25), its
// temperature iso-surface (orange) and its velocity streamers.
TEST(SimhostTypes, FieldGuidesInTheGeometryOutput)
{
    progtest::ScratchDir dir;
    // With the range 1 to 1, $F becomes 1 without padding, so the single output file is f1.geo.
    progtest::Result r =
        progtest::run({theProgram, "-f", "1", "1", "-g", dir.file("f$F.geo"), theFieldScene});
    ASSERT_EQ(r.status, 0) << r.err;
    GU_Detail gdp;
    UT_IStream is(dir.file("f1.geo").c_str());
    ASSERT_TRUE(gdp.load(is));

    int meshes = 0, orange = 0, volumes = 0, streamers = 0;
    // A handle is looked up once and then pointed at one element after another with setElement;
    // what it returns belongs to the element set last.
    GEO_AttributeHandle cd = gdp.getPrimAttribute("Cd");
    GEO_AttributeHandle pcd = gdp.getPointAttribute("Cd");
    float r0, g0, b0;
    // The expected colour comes from the library's own ramp, so the test holds no copied colour
    // numbers.
    UT_Color::getRampColor(UT_COLORRAMP_BLACKBODY, 0.25f).getRGB(&r0, &g0, &b0);
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        GEO_Primitive *prim = gdp.primitives()(i);
        if (prim->getPrimitiveId() == GEOPRIMVOLUME)
            ++volumes;
        if (prim->getPrimitiveId() == GEOPRIMMESH)
        {
            ++meshes;
            // 20 x 10 voxels on the XY plane through z = 0.
            EXPECT_EQ(prim->getVertexCount(), 200);
            // One vertex, 57 of 0 to 199, is sampled for the whole slice.
            pcd.setElement(prim->getVertex(57).getPt());
            EXPECT_NEAR(pcd.getF(0), r0, 1e-5f);
            EXPECT_NEAR(pcd.getF(1), g0, 1e-5f);
            EXPECT_EQ(prim->getVertex(57).getPt()->getPos().z(), 0.0f);
        }
        // Has to come before getV3 below, which would otherwise return the colour of the primitive
        // before this one.
        cd.setElement(prim);
        // Triangles are taken as iso-surface and polygons with more than three vertices as
        // streamers, so no primitive is counted as both. The colour can be compared exactly
        // because 1, 0.5 and 0 have exact float values.
        if (prim->getPrimitiveId() == GEOPRIMPOLY && prim->getVertexCount() == 3 &&
            cd.getV3() == UT_Vector3(1, 0.5f, 0))
        {
            ++orange;
            EXPECT_GT(prim->getVertex(0).getPt()->getPos().x(), 2.4f);
        }
        // Streamers start on the plane x = -3.5 and run half a unit.
        if (prim->getPrimitiveId() == GEOPRIMPOLY && prim->getVertexCount() > 3)
        {
            ++streamers;
            EXPECT_EQ(prim->getVertex(0).getPt()->getPos().x(), -3.5f);
            // Half a unit from x = -3.5 ends at -3.0; the tolerance lets the last vertex lie up to
            // 0.051 to either side.
            const float end = prim->getVertex(prim->getVertexCount() - 1).getPt()->getPos().x();
            EXPECT_NEAR(end, -3.0f, 0.051f);
        }
    }
    // The checks inside the loop run only for primitives that were found. These totals make sure
    // that the slice, the surface and the streamers were there to be checked.
    EXPECT_EQ(volumes, 5);
    EXPECT_EQ(meshes, 1);
    EXPECT_GT(orange, 0);
    EXPECT_EQ(streamers, 100);
}

} // namespace
