/*
 * Checks the host's helpers one at a time: command line parsing, frame numbers in file names,
 * gathering of geometry, progress output and the wording of errors. The parsing and pattern tests
 * work on plain strings, and the progress test reads its output back through a pipe. The tests
 * that create simulation data by type name call initializeSIM() first, because the types must be
 * registered by then. Messages are compared in full or by a telling part, so a change of wording
 * has to be made here too.
 */
#include "SIMHOST_CommandLine.h"
#include "SIMHOST_Engine.h"
#include "SIMHOST_GeometryWriter.h"
#include "SIMHOST_Progress.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimPoly.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_SimulationState.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

TEST(SimhostCommandLine, ParsesOptionsAndRejectsBadOnes)
{
    SIMHOST_CommandLine cl;
    // The scene file stands between the options on purpose: options may come before or after it.
    ASSERT_TRUE(cl.parse({"-f", "3", "40", "-b", "7", "-s", "out.sim", "-g", "f$F4.geo",
                          "scene.json", "-l", "in.sim"}))
        << cl.getError();
    EXPECT_TRUE(cl.hasFrames());
    EXPECT_EQ(cl.getFirstFrame(), 3);
    EXPECT_EQ(cl.getLastFrame(), 40);
    EXPECT_EQ(cl.getBackFrame(), 7);
    EXPECT_EQ(cl.getSaveFile(), "out.sim");
    EXPECT_EQ(cl.getLoadFile(), "in.sim");
    EXPECT_EQ(cl.getGeometryPattern(), "f$F4.geo");
    EXPECT_EQ(cl.getSceneFile(), "scene.json");

    struct Case
    {
        std::vector<std::string> args;
        const char *message;
    };
    // Each case breaks one rule. Numbers must be plain digits, so both a trailing letter and a
    // plus sign are refused. 99999999999 does not fit a 32-bit int and must be refused as out of
    // range rather than wrap round to some valid frame.
    const Case cases[] = {
        {{}, "no scene file given"},
        {{"a.json", "b.json"}, "only one scene file may be given"},
        {{"-x", "a.json"}, "unknown option -x"},
        {{"a.json", "-f", "1"}, "-f needs the first and the last frame"},
        {{"-f", "0", "5", "a.json"}, "the first frame must be a frame number from 1 to 1000000"},
        {{"-f", "1", "5x", "a.json"}, "not \"5x\""},
        {{"-f", "1", "+5", "a.json"}, "not \"+5\""},
        {{"-f", "9", "5", "a.json"}, "the last frame comes before the first"},
        {{"-f", "1", "99999999999", "a.json"}, "the last frame must be"},
        {{"-b", "-2", "a.json"}, "the frame to go back to must be"},
        {{"-g", "out.geo", "a.json"}, "needs $F for the frame number"},
        {{"a.json", "-s"}, "-s needs a file name"},
    };
    for (const Case &c : cases)
    {
        SIMHOST_CommandLine bad;
        EXPECT_FALSE(bad.parse(c.args));
        // Only a part of the message is looked for, so the text around it may change freely. The
        // full text is printed when the part is missing.
        EXPECT_NE(bad.getError().find(c.message), std::string::npos) << bad.getError();
    }
    SIMHOST_CommandLine help;
    EXPECT_TRUE(help.parse({"-h"}));
    EXPECT_TRUE(help.getHelp());
    SIMHOST_CommandLine dashed;
    // After "--" a name with a leading dash is taken as the scene file and not as an option.
    ASSERT_TRUE(dashed.parse({"--", "-odd.json"}));
    EXPECT_EQ(dashed.getSceneFile(), "-odd.json");
}

// The digit after $F is a least width, not a fixed one: $F4 turns 37 into 0037, while $F2 leaves
// 123 whole.
TEST(SimhostGeometryWriter, ExpandsFramePatterns)
{
    EXPECT_EQ(SIMHOST_GeometryWriter::expandPattern("out/f$F.geo", 7), "out/f7.geo");
    EXPECT_EQ(SIMHOST_GeometryWriter::expandPattern("f$F4.bgeo", 37), "f0037.bgeo");
    EXPECT_EQ(SIMHOST_GeometryWriter::expandPattern("$F2_$F", 123), "123_123");
    // $F1 is $F followed by the digit 1.
    EXPECT_EQ(SIMHOST_GeometryWriter::expandPattern("$F1", 5), "51");
    std::string error;
    // A pattern without $F would give each frame the same file name. The match is case-sensitive,
    // so $f does not count.
    EXPECT_TRUE(SIMHOST_GeometryWriter::checkPattern("a$F", error));
    EXPECT_FALSE(SIMHOST_GeometryWriter::checkPattern("a$f", error));
}

TEST(SimhostGeometryWriter, PlacesEachObjectsGeometryByItsPosition)
{
    initializeSIM();
    SIM_Engine engine(nullptr);
    {
        // The handle below takes the detail over, so the test never deletes it.
        GU_Detail *tri = new GU_Detail();
        // One triangle whose points get x = 0, 1 and 2 with y = 0, so a point's x tells which
        // corner it is and its y shows whether it was moved.
        GU_PrimPoly::build(tri, 3, 0, 1);
        for (int i = 0; i < 3; ++i)
            tri->points()(i)->setPos(UT_Vector4(float(i), 0, 0, 1));
        GU_DetailHandle gdh;
        gdh.allocateAndSet(tri, true);

        // The state holds a pointer to the engine, so the engine has to outlive it; the inner
        // block ends the state first.
        SIM_SimulationState state(&engine);
        const char *names[] = {"moved", "still", "bare"};
        for (int o = 0; o < 3; ++o)
        {
            SIM_Object *obj = state.newObject(false, -1);
            obj->setName(names[o]);
            // The third object is left without geometry to show that it is skipped.
            if (o == 2)
                continue;
            SIM_Geometry *geo = static_cast<SIM_Geometry *>(
                obj->createNamedSubData("Geometry", "SIM_GeometryCopy", 0)
                    ->getPointerToType("SIM_Geometry"));
            // Both objects get the same handle, so a change made in place for the first would show
            // up in the second and in gdh.
            geo->setOwnGeometry(gdh);
            if (o == 0)
            {
                // Only "moved" gets a position, 10 up in y. "still" has none and must come out
                // where its geometry lies.
                SIM_Data *pos = obj->createNamedSubData("Position", "SIM_PositionSimple", 0);
                SIM_Options opts;
                opts.setOptionV3("t", UT_Vector3(0, 10, 0));
                pos->setParameters(opts);
            }
        }
        GU_Detail out;
        SIMHOST_GeometryWriter::collect(state, out);
        // Two triangles of three points each, added in object order: points 0 to 2 belong to
        // "moved" and 3 to 5 to "still". Point 2 is thus the corner (2, 0, 0) raised to (2, 10,
        // 0), and point 5 is the same corner left in place.
        ASSERT_EQ(out.primitives().entries(), 2);
        ASSERT_EQ(out.points().entries(), 6);
        EXPECT_FLOAT_EQ(out.points()(2)->getPos().y(), 10.0f);
        EXPECT_FLOAT_EQ(out.points()(2)->getPos().x(), 2.0f);
        EXPECT_FLOAT_EQ(out.points()(5)->getPos().y(), 0.0f);
        ASSERT_NE(out.primitiveGroups().find("moved"), nullptr);
        ASSERT_NE(out.primitiveGroups().find("still"), nullptr);
        // An object that adds no primitives gets no group either.
        EXPECT_EQ(out.primitiveGroups().find("bare"), nullptr);
        // The source geometry is not moved.
        EXPECT_FLOAT_EQ(gdh.peekDetail()->points()(2)->getPos().y(), 0.0f);

        std::string path, error;
        // The directory must not exist for this to fail. The message has to name the expanded
        // path, f3.geo for frame 3, and the system's reason.
        EXPECT_FALSE(SIMHOST_GeometryWriter::write(state, "/nonexistent-dir/f$F.geo", 3, path,
                                                   error));
        EXPECT_EQ(error, "cannot write the geometry file /nonexistent-dir/f3.geo: No such file or "
                         "directory");
    }
}

// Without a terminal: no bar, one line each time another tenth of the
// range is done (25 frames: every 2.5 frames).
TEST(SimhostProgress, DrawsABarOnlyOnATerminalElseTenLines)
{
    // A pipe is not a terminal, so the class must choose its plain lines.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        SIMHOST_Progress bar(1, 25, fds[1]);
        EXPECT_FALSE(bar.isShown());
        for (int f = 1; f <= 25; ++f)
            bar.update(f);
        bar.finish();
    }
    ::close(fds[1]);
    std::string seen;
    char buf[4096];
    // Ends because the write end was closed above; while it stayed open, read() would wait for
    // more. The ten short lines fit in the pipe's buffer, so writing them all before reading does
    // not block.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof(buf))) > 0;)
        seen.append(buf, size_t(n));
    ::close(fds[0]);
    std::string expected;
    // The first frame at or past each tenth: frame 2 is 8 % and prints nothing, frame 3 is 12 %
    // and prints, frame 5 is exactly 20 %.
    for (int f : {3, 5, 8, 10, 13, 15, 18, 20, 23, 25})
        expected += "simhost: frame " + std::to_string(f) + " of 1-25 (" +
                    std::to_string(f * 100 / 25) + " %)\n";
    EXPECT_EQ(seen, expected);

    // barText() only builds the text, so no real descriptor is needed.
    SIMHOST_Progress bar(1, 100, -1);
    // The bar has 30 cells, so 50 % fills 15 of them.
    EXPECT_EQ(bar.barText(50), "frame 50 of 1-100 [###############...............]  50%");
    EXPECT_EQ(bar.barText(100), "frame 100 of 1-100 [##############################] 100%");
    // With a range of one frame, that frame is the whole range and must read 100 %.
    SIMHOST_Progress single(5, 5, -1);
    EXPECT_EQ(single.barText(5), "frame 5 of 5-5 [##############################] 100%");
}

TEST(SimhostEngine, DescribesErrorsWithSourceCodeAndSeverity)
{
    initializeSIM();
    SIMHOST_Engine engine(nullptr);
    SIM_Object *obj = engine.addSimulationObject(false);
    obj->setName("ball");
    SIM_Data *solver = obj->createNamedSubData("Solver", "SIM_SolverMulti", 0);
    ASSERT_NE(solver, nullptr);
    // The source is written as object/data (type). The calls below leave out the object, the data
    // or both; with neither, the source reads "the simulation".
    EXPECT_EQ(SIMHOST_Engine::describeError(obj, solver, 15, nullptr, UT_ERROR_WARNING),
              "warning 15 from ball/Solver (SIM_SolverMulti): the primary solver option names "
              "no sub-solver");
    // The extra text, here "2", is worked into the message for this code.
    EXPECT_EQ(SIMHOST_Engine::describeError(nullptr, solver, 1, "2", UT_ERROR_WARNING),
              "warning 1 from (SIM_SolverMulti): a solver asks for a cache of its own (2 "
              "states) while caching is off");
    EXPECT_EQ(SIMHOST_Engine::describeError(nullptr, nullptr, 8, nullptr, UT_ERROR_ERROR),
              "error 8 from the simulation: the simulation state could not be loaded");
    EXPECT_EQ(SIMHOST_Engine::describeError(nullptr, nullptr, 9, "a.sim", UT_ERROR_ERROR),
              "error 9 from the simulation: the simulation file a.sim could not be saved");
    // Code 42 has no text of its own, so the extra text alone is shown.
    EXPECT_EQ(SIMHOST_Engine::describeError(obj, nullptr, 42, "detail", UT_ERROR_FATAL),
              "fatal error 42 from ball: detail");
    // the codes without a text of the host's come from the engine's message file
    EXPECT_EQ(SIMHOST_Engine::describeError(obj, nullptr, 11, nullptr, UT_ERROR_WARNING),
              "warning 11 from ball: A constraint refers to a point that does not exist.");
    EXPECT_EQ(SIMHOST_Engine::describeError(obj, solver, 3, nullptr, UT_ERROR_WARNING),
              "warning 3 from ball/Solver (SIM_SolverMulti): Collisions were left unresolved "
              "in a substep.");
    // every code the simulation library reports has a text
    for (int code : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 13, 15, 16})
    {
        // Code 0 is given an extra text to show; the others must have a text without one.
        const std::string text =
            SIMHOST_Engine::describeError(obj, nullptr, code, code == 0 ? "x" : nullptr,
                                          UT_ERROR_WARNING);
        EXPECT_EQ(text.find("no text for this code"), std::string::npos) << text;
    }
    EXPECT_EQ(engine.getFailureCount(), 0);
    // Of the two reports only the error raises the failure count, on which run() in simhost.cpp
    // bases its exit status; the warning does not.
    engine.addError(nullptr, nullptr, 8, nullptr, UT_ERROR_ERROR);
    engine.addError(nullptr, nullptr, 15, nullptr, UT_ERROR_WARNING);
    EXPECT_EQ(engine.getFailureCount(), 1);
}

} // namespace
