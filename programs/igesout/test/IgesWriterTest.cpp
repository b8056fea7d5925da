// Writing IGES files: the exact column layout, the Global values, the
// entity records made from geometry, colours and groups.

#include "IGES_Entity.h"
#include "IGES_EntityPolyProfile.h"
#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_LineSource.h"
#include "IGES_OutText.h"
#include "IGES_ParmOutText.h"
#include "IgesTestFile.h"

#include "GB_Group.h"
#include "GB_NUBBasis.h"
#include "GD_PrimPoly.h"
#include "GEO_Point.h"
#include "GEO_Profiles.h"
#include "GU_Detail.h"
#include "GU_PrimBezSurf.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace
{
// A fresh directory for each test, removed with its contents when the test ends, also when an
// ASSERT leaves it early.
struct TempDir
{
    TempDir()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/igesout_test_XXXXXX";
        myPath = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf " + myPath).c_str()); }
    std::string file(const char *n) const { return myPath + "/" + n; }
    std::string myPath;
};

// Line ends are dropped, so a full record has a size of 80. A file that cannot be opened gives an
// empty list.
std::vector<std::string>
readLines(const std::string &path)
{
    std::ifstream is(path);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(is, l))
        lines.push_back(l);
    return lines;
}

// Section lines by letter; P records joined per DE number, data only.
struct Written
{
    // Checks the width of each line while sorting it by the letter in column 73. A shorter line is
    // reported and then skipped, since it may have no such column.
    explicit Written(const std::string &path) : lines(readLines(path))
    {
        for (const std::string &l : lines)
        {
            EXPECT_EQ(l.size(), 80u) << l;
            if (l.size() < 80)
                continue;
            sections[l[72]].push_back(l);
            // Columns 65 to 72 hold the owner's directory number and the first 64 the data, so
            // appending in file order restores the whole record.
            if (l[72] == 'P')
                records[std::stoi(l.substr(64, 8))] += l.substr(0, 64);
        }
    }
    // The fields of a record, without blanks.
    std::vector<std::string> fields(int de) const
    {
        // at throws for a number without a record, which fails the test instead of quietly giving
        // an empty one.
        std::string r = records.at(de);
        // Takes out the padding at line ends, and blanks within strings as well. The split below
        // goes by commas alone, so this suits records whose strings contain none.
        r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
        if (!r.empty() && r.back() == ';')
            r.pop_back();
        std::vector<std::string> f;
        std::stringstream ss(r);
        std::string x;
        while (std::getline(ss, x, ','))
            f.push_back(x);
        return f;
    }
    // Type numbers of the D section in order.
    std::vector<int> types() const
    {
        std::vector<int> t;
        const auto it = sections.find('D');
        if (it == sections.end())
            return t;
        // An entity has two lines and both carry the type, so the step is 2. Index i in the result
        // belongs to directory number 2i + 1.
        for (size_t i = 0; i < it->second.size(); i += 2)
            t.push_back(std::stoi(it->second[i].substr(0, 8)));
        return t;
    }
    std::vector<std::string> lines;
    std::map<char, std::vector<std::string>> sections;
    std::map<int, std::string> records;
};

// Returns what IGES_File::write returns, 0 on success. The flags have to be set on the object
// before it writes.
int
write(const GU_Detail &gdp, const std::string &path, bool colors = false, bool reverse = false)
{
    IGES_File f(path.c_str());
    f.setIgnoreColors(!colors);
    f.setReverseLoops(reverse);
    return f.write(&gdp);
}

// Appends a closed triangle with three points of its own; a second call on the same detail adds
// another primitive.
GU_PrimPoly *
triangle(GU_Detail &gdp)
{
    GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3, 0, 1);
    p->getVertex(0).getPt()->setPos(0, 0, 0);
    p->getVertex(1).getPt()->setPos(1, 0, 0);
    p->getVertex(2).getPt()->setPos(0, 1, 0);
    return p;
}

std::string
pad80(const std::string &s)
{
    std::string r = s;
    r.resize(80, ' ');
    return r;
}
} // namespace

TEST(IgesWriter, GoldenTriangleFile)
{
    TempDir dir;
    GU_Detail gdp;
    triangle(gdp);
    const std::string path = dir.file("tri.igs");
    ASSERT_EQ(write(gdp, path), 0);
    Written w(path);
    ASSERT_EQ(w.sections['S'].size(), 1u);
    EXPECT_EQ(w.sections['S'][0].substr(72), "S      1");
    // Also fails for a blank start section, because find_last_not_of then returns npos, which is
    // far above 71.
    EXPECT_LE(w.sections['S'][0].substr(0, 72).find_last_not_of(' '), 71u);
    // Global: the values of the table, packed field by field into 72
    // columns; the two dates are masked.
    const std::string name = path;
    // Each entry includes its delimiter, since that counts towards the width. The path appears
    // twice with its length in front, so both depend on the temporary directory. The lone ';'
    // stands for an empty last field.
    const std::vector<std::string> g = {
        "1H,,", "1H;,", "7HCorvane,", std::to_string(name.size()) + "H" + name + ",",
        "13H{unspecified},", "3H1.0,", "32,", "38,", "6,", "308,", "15,",
        std::to_string(name.size()) + "H" + name + ",", "1.0000000,", "1,", "2HIN,", "1,",
        "1.0000000,", "15HDATE-----------,", "0.0000100,", "1.0000000,", "13H{unspecified},",
        "13H{unspecified},", "11,", "0,", "15HDATE-----------,", ";"};
    std::vector<std::string> want;
    std::string cur;
    for (const std::string &f : g)
    {
        // A field that does not fit moves whole to the next line: with 70 columns taken, a field
        // of 4 would reach 74 and starts a new one. This holds for fields of at most 72
        // characters.
        if (cur.size() + f.size() > 72)
        {
            want.push_back(cur);
            cur.clear();
        }
        cur += f;
    }
    want.push_back(cur);
    ASSERT_EQ(w.sections['G'].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        std::string got = w.sections['G'][i];
        // Replaces the time stamps, which change from run to run. A date has eight digits before
        // its dot, so the dot sits 3 + 8 = 11 places after the start of "15H"; testing for it
        // spares other strings of 15 characters. Stepping on by 3 keeps the search from finding
        // the same place again.
        for (size_t at = 0; (at = got.find("15H", at)) != std::string::npos; at += 3)
            if (at + 18 <= 72 && got[at + 11] == '.')
                got.replace(at + 3, 15, "DATE-----------");
        char tail[16];
        std::snprintf(tail, sizeof(tail), "G%7d", int(i + 1));
        std::string line = want[i];
        line.resize(72, ' ');
        EXPECT_EQ(got, line + tail);
    }
    const std::vector<std::string> d = {
        "     106       1       0       0       0       0       0       000000000D      1",
        "     106       0       0       3      12                       0       0D      2"};
    EXPECT_EQ(w.sections['D'], d);
    auto pline = [](const std::string &data, int seq) {
        std::string l = data;
        l.resize(64, ' ');
        char tail[20];
        std::snprintf(tail, sizeof(tail), "%8dP%7d", 1, seq);
        return l + tail;
    };
    // The closed triangle is written as four points, the last repeating the first. The first line
    // ends at 58 columns because another ten-character field would make 68, over the 64 allowed.
    const std::vector<std::string> p = {
        pline("106,2,4,0.0000000,0.0000000,0.0000000,1.0000000,0.0000000,", 1),
        pline("0.0000000,0.0000000,1.0000000,0.0000000,0.0000000,0.0000000,", 2),
        pline("0.0000000;", 3)};
    EXPECT_EQ(w.sections['P'], p);
    char t[81];
    // The totals: one start line, the global lines counted above, two directory lines and three
    // parameter lines.
    std::snprintf(t, sizeof(t), "S%7dG%7dD%7dP%7d", 1, int(want.size()), 2, 3);
    EXPECT_EQ(w.sections['T'], std::vector<std::string>{pad80(t).substr(0, 72) + "T      1"});
}

TEST(IgesWriter, EmptyDetail)
{
    TempDir dir;
    GU_Detail gdp;
    const std::string path = dir.file("empty.igs");
    ASSERT_EQ(write(gdp, path), 0);
    Written w(path);
    EXPECT_EQ(w.sections['D'].size(), 0u);
    EXPECT_EQ(w.sections['P'].size(), 0u);
    // at rather than an index, so a missing closing section throws instead of reading past the
    // end.
    const std::string &t = w.sections['T'].at(0);
    char want[40];
    std::snprintf(want, sizeof(want), "S%7dG%7dD%7dP%7d", 1, int(w.sections['G'].size()), 0, 0);
    EXPECT_EQ(t.substr(0, 32), want);
    // the maximum coordinate of an empty detail is 0
    IGES_File f(path.c_str());
    ASSERT_EQ(f.read(), 0);
    EXPECT_EQ(f.myMaxCoordVal, 0.0f);
}

TEST(IgesWriter, FieldsWiderThanALineAreSplit)
{
    TempDir dir;
    GU_Detail gdp;
    GU_PrimPoly *p = triangle(gdp);
    // Values near the float limit test the widest fields: 3e38 has 39 digits before the point, and
    // with the point, seven decimals and a delimiter it takes 48 columns.
    p->getVertex(1).getPt()->setPos(3e38f, -3e38f, 1e-8f);
    // The path is about 150 characters, more than the 72 columns of a global line, so the string
    // must be split when written and joined when read.
    const std::string name = dir.file((std::string(120, 'n') + ".igs").c_str());
    ASSERT_EQ(write(gdp, name), 0);
    IGES_File f(name.c_str());
    ASSERT_EQ(f.read(), 0);
    EXPECT_EQ(std::string(f.myGivenFileName.buffer()), name);
    // The path goes into two global fields; comparing both shows that reading found its place
    // again after the first long string.
    EXPECT_EQ(std::string(f.myRecvProductID.buffer()), name);
    GU_Detail *back = f.getDetail();
    ASSERT_EQ(back->getNumPrimitives(), 1);
    const UT_Vector4 q = back->primitives()(0)->getVertex(1).getPt()->getPos();
    EXPECT_FLOAT_EQ(q.x(), 3e38f);
    EXPECT_FLOAT_EQ(q.y(), -3e38f);
    EXPECT_EQ(q.z(), 0.0f); // 1e-8 written as 0.0000000
    EXPECT_FLOAT_EQ(f.myMaxCoordVal, 3e38f);
}

TEST(IgesWriter, OutTextLayout)
{
    // Line number 5 for directory entry 11: the number of the owner is written first, then P and
    // the sequence.
    IGES_ParmOutText out(5, 11);
    out.writeReal(0.5f);
    // The second argument ends the record, so ';' follows this value instead of ','.
    out.writeReal(1e-8f, true);
    out.flushLine();
    ASSERT_EQ(out.getNumLines(), 1);
    EXPECT_EQ(out.getLine(0), pad80("0.5000000,0.0000000;").substr(0, 64) + "      11P      5");
    // a field never splits while it fits a line
    IGES_ParmOutText two(1, 1);
    // Each field takes ten columns. Six fill 60 of the 64, so the seventh must move whole to line
    // two.
    for (int i = 0; i < 7; ++i)
        two.writeReal(1.0f);
    two.flushLine();
    ASSERT_EQ(two.getNumLines(), 2);
    EXPECT_EQ(two.getLine(1).substr(0, 10), "1.0000000,");
}

// Reals are written as printf's "%.7f" writes them: round-half-even ties,
// negative zero, values that round to zero, the largest values held as an
// exact integer of ten-millionths and beyond, and random bit patterns.
TEST(IgesWriter, RealsAsPrintfWritesThem)
{
    // Some of these are chosen for their bits. 0.00390625 is 1/256 and lies exactly between two
    // results; the even one is 0.0039062, while 0.01171875 goes up to 0.0117188. 9.0e8 is 9e15
    // ten-millionths, just below 2^53, about 9.007e15, up to which a double holds each integer;
    // 1.5e9 is beyond it.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.00390625f, -0.00390625f,
                                 0.01171875f, 0.00000005f, -0.00000005f, 1e-8f, -1e-8f,
                                 0.1f, 0.3f, 123.456f, -98765.4321f, 8.9999994e8f, 9.0e8f,
                                 -9.0e8f, 1.5e9f, 16777216.0f, 3e38f, -3e38f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min()};
    // k / 2^m with 0 < m <= 24: many are ties at the seventh decimal
    for (int m = 1; m <= 24; ++m)
        for (int k = 1; k < 64; k += 2)
            values.push_back(std::ldexp(float(k), -m));
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    while (values.size() < 20000)
    {
        // Random bits rather than random numbers, so that exponents of all sizes turn up. memcpy
        // is the permitted way to view them as a float.
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        // mostly magnitudes near the ones geometry holds
        if (std::isfinite(f) && (values.size() % 4 == 0 || std::fabs(f) < 1e7f))
            values.push_back(f);
    }
    for (float v : values)
    {
        char expected[400];
        std::snprintf(expected, sizeof(expected), "%.7f;", double(v));
        // A new object for each value, so the text starts at the first column.
        IGES_ParmOutText out(1, 1);
        out.writeReal(v, true);
        out.flushLine();
        std::string got;
        for (int i = 0; i < out.getNumLines(); ++i)
            got += out.getLine(i).substr(0, 64);
        // The joined lines end in padding, so only as many characters as printf gave are compared.
        ASSERT_EQ(got.substr(0, std::strlen(expected)), expected) << v;
    }
}

// The sequence columns as printf's "%8d%c%7d" (parameter lines) and
// "%c%7d" (the other sections) write them, up to and past their widths.
TEST(IgesWriter, SequenceColumnsAsPrintfWritesThem)
{
    // The values sit on both sides of each width: 9999999 fills the seven sequence columns and
    // 10000000 is one digit too long; 99999999 and 100000000 do the same for the eight owner
    // columns.
    const int values[] = {0, 1, 42, 9999999, 10000000, 99999999, 100000000, 1000000000};
    TempDir dir;
    for (int de : values)
        for (int seq : values)
        {
            char expected[32];
            std::snprintf(expected, 17, "%8d%c%7d", de, 'P', seq);
            IGES_ParmOutText p(seq, de);
            p.writeInt(1, true);
            p.flushLine();
            ASSERT_EQ(p.getNumLines(), 1);
            EXPECT_EQ(p.getLine(0).substr(64), expected) << de << " " << seq;
        }
    for (int seq : values)
    {
        char expected[32];
        // Eight characters fit here, so 10000000 is expected as D1000000.
        std::snprintf(expected, 9, "%c%7d", 'D', seq);
        const std::string path = dir.file("seq.txt");
        FILE *fp = std::fopen(path.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        {
            // The inner block ends the writer's life before fclose, so it cannot touch a closed
            // stream.
            IGES_OutText out(fp, 'D', seq);
            out.writeInt(1, true);
            out.flushLine();
        }
        std::fclose(fp);
        const std::vector<std::string> lines = readLines(path);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(72), expected) << seq;
    }
}

TEST(IgesWriter, DirectoryEntryStatusAndLabel)
{
    // The status 01010000 splits into 01, 01, 00 and 00, which gives four fields that do not all
    // look alike.
    std::string text = igesLine("     110       0       0       0       0       0       0       0"
                                "01010000",
                                'D', 1) +
                       igesLine("     110       0       0       0       0                      AB"
                                "       0",
                                'D', 2);
    IGES_LineSource src;
    src.openText(text.data(), text.size());
    IGES_InText in;
    // Both lines are read in one go, since a directory entry is complete only with its second
    // line.
    in.readLines(src, 2);
    IGES_Entity e(nullptr);
    ASSERT_EQ(e.readDirectoryEntry(in), 0);
    EXPECT_EQ(e.myBlankStatus, 1);
    EXPECT_EQ(e.myDependencyStatus, 1);
    EXPECT_EQ(e.myEntityUseStatus, 0);
    EXPECT_EQ(e.myHierarchyStatus, 0);
    EXPECT_STREQ(e.getLabel(), "AB");
    e.setLabel("AB");
    FILE *tmp = std::tmpfile();
    // Sequence 1 begins the entry; the checks below look at its fields by column and not at the
    // sequence.
    IGES_OutText out(tmp, 'D', 1);
    e.writeDirectoryEntry(out, 0);
    // C requires a repositioning between writing to a stream and reading from it; this also sends
    // buffered output to the file.
    std::rewind(tmp);
    char buf[200] = {0};
    ASSERT_NE(std::fgets(buf, sizeof(buf), tmp), nullptr);
    EXPECT_EQ(std::string(buf).substr(64, 8), "01010000");
    EXPECT_EQ(std::string(buf).substr(8, 8), "       0"); // no parameter lines
    ASSERT_NE(std::fgets(buf, sizeof(buf), tmp), nullptr);
    // The label is right-aligned in its eight columns, with six blanks before AB.
    EXPECT_EQ(std::string(buf).substr(56, 8), "      AB");
    EXPECT_EQ(std::string(buf).substr(24, 8), "       0");
    std::fclose(tmp);
    // Ten characters go in and the first eight are kept, the width of the field.
    e.setLabel("ABCDEFGHIJ");
    EXPECT_STREQ(e.getLabel(), "ABCDEFGH");
}

TEST(IgesWriter, CurvesRepeatTheirWrappedVertices)
{
    TempDir dir;
    GU_Detail gdp;
    // closed, periodic (ends not interpolated), order 4, 6 vertices
    GU_PrimNURBCurve *per = GU_PrimNURBCurve::build(&gdp, 6, 4, 1, 0, 1);
    // Differs from the curve above in the fifth argument alone: 1 makes the curve reach its end
    // points.
    GU_PrimNURBCurve *end = GU_PrimNURBCurve::build(&gdp, 6, 4, 1, 1, 1);
    ASSERT_TRUE(per && end);
    // x is set to the vertex index, which lets the checks below tell by its x which vertex was
    // written.
    for (GU_PrimNURBCurve *c : {per, end})
        for (int i = 0; i < 6; ++i)
            c->getVertex(i).getPt()->setPos(fpreal32(i), fpreal32(i * i), 0);
    const std::string path = dir.file("curves.igs");
    ASSERT_EQ(write(gdp, path), 0);
    Written w(path);
    EXPECT_EQ(w.types(), (std::vector<int>{126, 126}));
    for (int de : {1, 3})
    {
        const std::vector<std::string> f = w.fields(de);
        const int k = std::stoi(f[1]), m = std::stoi(f[2]);
        // A periodic curve repeats order - 1 = 3 vertices, so 6 become 9; one that reaches its
        // ends repeats just the first and has 7.
        const int n = de == 1 ? 6 + 3 : 6 + 1;
        EXPECT_EQ(k + 1, n) << de;
        EXPECT_EQ(m, 3);
        EXPECT_EQ(f[4], "1");                    // closed
        EXPECT_EQ(f[6], de == 1 ? "1" : "0");    // periodic
        // Seven leading fields, K + M + 2 knots, then a weight and three coordinates for each
        // point, and five closing values. For the periodic curve K = 8 and M = 3, so 7 + 13 + 36 +
        // 5 = 61.
        ASSERT_EQ(f.size(), size_t(7 + (k + m + 2) + (k + 1) * 4 + 5));
        // the points after the first 6 repeat the first ones
        const size_t pts = 7 + (k + m + 2) + (k + 1);
        for (int i = 6; i < n; ++i)
            EXPECT_EQ(std::stof(f[pts + 3 * i]), fpreal32(i - 6)) << de << " " << i;
        // V(0), V(1), then three zero normals
        EXPECT_EQ(f[f.size() - 1], "0.0000000");
    }
}

TEST(IgesWriter, PolygonProfileKnots)
{
    GU_Detail gdp;
    GEO_Profiles prof;
    GD_PrimPoly *open = GD_PrimPoly::build(&prof, 5, 1, 1);
    GD_PrimPoly *closed = GD_PrimPoly::build(&prof, 5, 0, 1);
    for (GD_PrimPoly *p : {open, closed})
    {
        // Built on a profile without an IGES file, so the record is tested alone. createParmText
        // comes first because writeParameters fills that text.
        IGES_EntityPolyProfile e(nullptr, p);
        e.createParmText(1);
        e.writeParameters();
        std::string r;
        for (int i = 0; i < e.getParmText()->getNumLines(); ++i)
            r += e.getParmText()->getLine(i).substr(0, 64);
        // With the padding gone, the searches below can match across line ends.
        r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
        // A polygon goes out as a curve of degree 1. Five open vertices give K = 4; closing
        // repeats the first vertex, so K = 5 and the knots run on to 5 instead of 4.
        const std::string want = p == open ? "126,4,1,0,0,0,0,0.0000000,0.0000000,1.0000000,"
                                           : "126,5,1,0,1,0,0,0.0000000,0.0000000,1.0000000,";
        EXPECT_EQ(r.substr(0, want.size()), want);
        const std::string tail = p == open ? "3.0000000,4.0000000,4.0000000," : "5.0000000,5.0000000,";
        EXPECT_NE(r.find(tail), std::string::npos) << r;
        // V(0), V(1) are 0 and 1
        EXPECT_NE(r.find("0.0000000,1.0000000,0.0000000,0.0000000,0.0000000;"), std::string::npos);
    }
}

TEST(IgesWriter, BezierSurfaceKnots)
{
    TempDir dir;
    GU_Detail gdp;
    // orders 4 (u) and 3 (v): one u span (2 breakpoints), two v spans (3)
    GU_PrimBezSurf *s = GU_PrimBezSurf::build(&gdp, 5, 4, 4, 3);
    ASSERT_NE(s, nullptr);
    const std::string path = dir.file("bez.igs");
    ASSERT_EQ(write(gdp, path), 0);
    Written w(path);
    const std::vector<std::string> f = w.fields(1);
    // Four columns and five rows give K1 = 3 and K2 = 4, followed by the degrees 3 and 2, each one
    // less than its order.
    EXPECT_EQ(f[1], "3");
    EXPECT_EQ(f[2], "4");
    EXPECT_EQ(f[3], "3");
    EXPECT_EQ(f[4], "2");
    // Ten fields come before the knots: the type, two counts, two degrees and five flags. Each
    // direction then has 8 knots, 3 + 3 + 2 for u and 4 + 2 + 2 for v.
    const std::vector<std::string> knots(f.begin() + 10, f.begin() + 10 + 8 + 8);
    // End breakpoints are repeated order times and inner ones order - 1 times, so v has three
    // zeros, two 0.5 and three ones.
    const std::vector<std::string> want = {"0.0000000", "0.0000000", "0.0000000", "0.0000000",
                                           "1.0000000", "1.0000000", "1.0000000", "1.0000000",
                                           "0.0000000", "0.0000000", "0.0000000", "0.5000000",
                                           "0.5000000", "1.0000000", "1.0000000", "1.0000000"};
    EXPECT_EQ(knots, want);
}

TEST(IgesWriter, ColoursAndGroups)
{
    TempDir dir;
    GU_Detail gdp;
    GU_PrimPoly *red = triangle(gdp);
    GU_PrimPoly *odd = triangle(gdp);
    GU_PrimSphere::build(&gdp); // not written
    const int off = gdp.addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    float *c = red->castAttribData<float>(off);
    // The blue part is slightly off zero, so matching a standard colour has to allow a small
    // difference.
    c[0] = 1, c[1] = 0, c[2] = 0.000001f;
    c = odd->castAttribData<float>(off);
    // Not near a standard colour, so it needs a definition entity of its own.
    c[0] = 0.25f, c[1] = 0.5f, c[2] = 0.75f;
    gdp.primitives()(2)->castAttribData<float>(off)[0] = 1;
    GB_Group *g = gdp.primitiveGroups().newGroup("averylonggroupname", 0);
    g->add(odd);
    // This group holds the sphere alone. Since the sphere is not written, the group would be
    // empty, and the type list below has no second 402 for it.
    gdp.primitiveGroups().newGroup("spheres", 0)->add(gdp.primitives()(2));
    const std::string path = dir.file("col.igs");
    ASSERT_EQ(write(gdp, path, true), 0);
    Written w(path);
    // These get directory numbers 1, 3, 5 and 7. The colour definition comes before the triangle
    // that uses it.
    EXPECT_EQ(w.types(), (std::vector<int>{106, 314, 106, 402}));
    const std::vector<std::string> &d = w.sections['D'];
    // Entity lines come in pairs, so index 1 is the second line of entity 1 and index 5 that of
    // entity 5. The colour field starts at offset 16.
    EXPECT_EQ(d[1].substr(16, 8), "       2");  // red: colour number 2
    EXPECT_EQ(d[5].substr(16, 8), "      -3");  // points at the definition
    EXPECT_EQ(d[2].substr(64, 8), "00000200");  // definition's use status
    EXPECT_EQ(d[7].substr(56, 8), "averylon");
    EXPECT_EQ(d[6].substr(0, 8), "     402");
    EXPECT_EQ(w.fields(3), (std::vector<std::string>{"314", "0.2500000", "0.5000000", "0.7500000",
                                                     "13H{unspecified}"}));
    // One member, directory number 5, which is the second triangle.
    EXPECT_EQ(w.fields(7), (std::vector<std::string>{"402", "1", "5"}));
    // read back with colours: the same RGB
    IGES_File f(path.c_str());
    f.setIgnoreColors(false);
    ASSERT_EQ(f.read(), 0);
    GU_Detail *back = f.getDetail();
    const int boff = back->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    ASSERT_GE(boff, 0);
    const float *rgb = back->primitives()(1)->castAttribData<float>(boff);
    EXPECT_FLOAT_EQ(rgb[0], 0.25f);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);
    EXPECT_FLOAT_EQ(rgb[2], 0.75f);
    // The name comes back in its eight-character form, so longer group names do not survive the
    // round trip.
    ASSERT_NE(back->primitiveGroups().find("averylon"), nullptr);
    // without -c no colour goes out
    ASSERT_EQ(write(gdp, path, false), 0);
    EXPECT_EQ(Written(path).types(), (std::vector<int>{106, 106, 402}));
}

TEST(IgesWriter, TrimmedSurfaceWithLoops)
{
    TempDir dir;
    // a surface with two square holes and the outer loop round its domain
    const std::string text = plateWithHoles(0, 0);
    // Point fields of one trim curve per pass: index 0 without reversing, index 1 with it.
    std::vector<std::vector<std::string>> first_piece;
    for (bool reverse : {false, true})
    {
        // Read afresh without reversing in both passes, so a difference can come only from the
        // writer.
        IGES_File in("in.igs");
        ASSERT_EQ(in.readText(text.data(), text.size()), 0);
        const std::string path = dir.file("trim.igs");
        ASSERT_EQ(write(*in.getDetail(), path, false, reverse), 0);
        Written w(path);
        const std::vector<int> t = w.types();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.front(), 128);
        const auto ts_at = std::find(t.begin(), t.end(), 144);
        ASSERT_NE(ts_at, t.end());
        // every profile curve (the eight hole sides and the domain's
        // outline) and every loop has its curve on surface
        EXPECT_EQ(std::count(t.begin(), t.end(), 142), 9 + 3);
        EXPECT_EQ(std::count(t.begin(), t.end(), 102), 3);
        // Turns a position in the type list into a directory number: index i is entity 2i + 1.
        const std::vector<std::string> ts = w.fields(2 * int(ts_at - t.begin()) + 1);
        // the three loops: the outer boundary (when one runs the outer
        // way) and the inner ones
        ASSERT_GE(ts.size(), 5u);
        EXPECT_EQ(ts[1], "1"); // the surface
        EXPECT_EQ(ts[2], "1");
        const int n2 = std::stoi(ts[3]);
        EXPECT_EQ(ts.size(), size_t(5 + n2));
        // The outer boundary may be named in field 4, with two inner loops, or left as 0, with
        // three. Either way no loop may be lost.
        EXPECT_EQ((ts[4] != "0" ? 1 : 0) + n2, 3) << testing::PrintToString(ts);
        // the points of the first trim piece (the entity just before the
        // first composite curve)
        const int comp = int(std::find(t.begin(), t.end(), 102) - t.begin());
        // comp is the index of the first composite, so comp - 1 is the piece written just before
        // it.
        const std::vector<std::string> pf = w.fields(2 * (comp - 1) + 1);
        // pf[2] is the degree, so o is the order. For a curve of one span there are 2 * o knots
        // and o weights after the seven leading fields, so the points begin at 7 + 3 * o and take
        // 3 * o fields. A line has o = 2, which gives fields 13 to 18.
        const int o = std::stoi(pf[2]) + 1;
        first_piece.emplace_back(pf.begin() + 7 + 3 * o, pf.begin() + 7 + 6 * o);
    }
    // with -r the loops run the other way
    EXPECT_NE(first_piece[0], first_piece[1]);
}
