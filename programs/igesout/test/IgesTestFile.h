/*
 * Turns a list of entity descriptions into the text of a complete IGES file held in memory, so
 * that a test can state just the fields it cares about. A test makes entities with ent, adjusts
 * their directory fields and passes the list to igesFile. Parameter records are laid out before
 * the directory, because each directory entry holds the first line and line count of its record.
 * An entity's place in the list fixes its directory number, 2 * index + 1, and pointers inside
 * records must be written with that in mind. Nothing is checked, which lets tests build damaged
 * files too.
 */
#ifndef IGES_TEST_FILE_H
#define IGES_TEST_FILE_H

// Builds small IGES files for the tests: directory entries with the
// columns of the format and parameter records split at column 64.

#include <cstdio>
#include <string>
#include <vector>

struct IgesTestEntity
{
    int type = 0;
    std::string parms; // the whole record, ending with ';'
    int form = 0;
    int level = 0;
    // Directory number of a matrix entity, or 0 for none.
    int matrix = 0;
    // A colour number when positive, a negated directory number of a colour definition when
    // negative.
    int color = 0;
    std::string label;
    // Four two-digit fields: blank, dependency, use and hierarchy status.
    std::string status = "00000000";
};

inline std::string
igesLine(const std::string &data, char letter, int seq)
{
    std::string l = data;
    // Pads short data and also cuts anything past column 72, so the letter lands in column 73
    // either way.
    l.resize(72, ' ');
    char tail[16];
    std::snprintf(tail, sizeof(tail), "%c%7d", letter, seq);
    return l + tail + "\n";
}

inline std::string
igesField8(int v)
{
    char b[16];
    std::snprintf(b, sizeof(b), "%8d", v);
    return b;
}

// A complete file: S, G (with the given global text), D, P and T.
inline std::string
igesFile(const std::vector<IgesTestEntity> &ents,
         const std::string &global = "1H,,1H;,4Htest,8Htest.igs,4Htest,3H1.0,32,38,6,308,15,"
                                     "4Htest,1.,2,2HMM,1,1.,15H20250101.000000,1.E-07,1.,"
                                     "4Htest,4Htest,11,0,15H20250101.000000;")
{
    std::string s = igesLine("test file", 'S', 1);
    int g = 0;
    // Splits at exactly 72 characters, in the middle of a field if need be; a reader has to join
    // the lines.
    for (size_t i = 0; i < global.size(); i += 72)
        s += igesLine(global.substr(i, 72), 'G', ++g);
    // parameter lines first, to know where each entity's record starts
    std::vector<std::string> plines;
    std::vector<int> first, count;
    for (size_t e = 0; e < ents.size(); ++e)
    {
        first.push_back(int(plines.size()) + 1);
        const std::string &p = ents[e].parms;
        int n = 0;
        // Cuts the record every 64 characters without regard to fields: 130 characters give pieces
        // at 0, 64 and 128, so n ends at 3.
        for (size_t i = 0; i < p.size() || i == 0; i += 64, ++n)
        {
            std::string d = p.substr(i, 64);
            d.resize(64, ' ');
            char de[16];
            // Columns 65 to 72 name the directory entry that owns the line.
            std::snprintf(de, sizeof(de), "%8d", int(2 * e + 1));
            plines.push_back(d + de);
            if (p.empty())
                break;
        }
        count.push_back(n);
    }
    int d = 0;
    for (size_t e = 0; e < ents.size(); ++e)
    {
        const IgesTestEntity &x = ents[e];
        std::string l1 = igesField8(x.type) + igesField8(first[e]) + igesField8(0) + igesField8(0) +
                         igesField8(x.level) + igesField8(0) + igesField8(x.matrix) + igesField8(0) +
                         x.status;
        std::string lab = x.label;
        // Right-aligns the label, so AB gets six blanks before it. Labels need to stay within
        // eight characters, or the field after them moves out of its columns.
        lab.insert(0, lab.size() < 8 ? 8 - lab.size() : 0, ' ');
        std::string l2 = igesField8(x.type) + igesField8(0) + igesField8(x.color) +
                         igesField8(count[e]) + igesField8(x.form) + "        " + "        " + lab +
                         igesField8(0);
        s += igesLine(l1, 'D', ++d);
        s += igesLine(l2, 'D', ++d);
    }
    int p = 0;
    for (const std::string &l : plines)
    {
        char tail[16];
        std::snprintf(tail, sizeof(tail), "P%7d", ++p);
        s += l + tail + "\n";
    }
    char t[80];
    // The closing line repeats the number of lines in each section, so it has to come after the
    // others are counted.
    std::snprintf(t, sizeof(t), "S%7dG%7dD%7dP%7d", 1, g, d, p);
    s += igesLine(t, 'T', 1);
    return s;
}

inline IgesTestEntity
ent(int type, const std::string &parms, int form = 0)
{
    IgesTestEntity e;
    e.type = type;
    e.parms = parms;
    e.form = form;
    return e;
}

// A unit square surface, two square holes as curves on it, and a trimmed
// surface with N1 = 0 naming both.
inline std::string
plateWithHoles(int n1, int pto)
{
    // A flat surface of degree 1 both ways whose parameters equal x and y, which lets hole corners
    // be read as positions.
    const std::string sq = "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,"
                           "0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;";
    // each hole a composite of four lines in parameter space
    auto lines = [](float a, float b) {
        // Four sides from (a, a) through (b, a), (b, b) and (a, b) back to the start, each
        // beginning where the last one ended. The bar separates records for the loop below.
        char buf[512];
        std::snprintf(buf, sizeof(buf), "110,%g,%g,0,%g,%g,0;|110,%g,%g,0,%g,%g,0;|"
                                        "110,%g,%g,0,%g,%g,0;|110,%g,%g,0,%g,%g,0;",
                      a, a, b, a, b, a, b, b, b, b, a, b, a, b, a, a);
        return std::string(buf);
    };
    std::vector<IgesTestEntity> e;
    e.push_back(ent(128, sq));                       // 1
    for (int h = 0; h < 2; ++h)                      // 3..11, 13..21
    {
        // The holes span 0.1 to 0.4 and 0.6 to 0.9, so they neither touch each other nor the
        // border.
        const float a = h ? 0.6f : 0.1f, b = a + 0.3f;
        std::string l = lines(a, b);
        // Each hole takes six entities, or twelve directory numbers. The sides start at 3 and 15,
        // the composites are 11 and 23, and the curves on surface 13 and 25.
        const int base = 3 + 12 * h;
        for (int k = 0; k < 4; ++k)
        {
            const size_t bar = l.find('|');
            e.push_back(ent(110, l.substr(0, bar)));
            // The last record has no bar after it; substr has then taken the whole rest, and the
            // string is emptied.
            l = bar == std::string::npos ? "" : l.substr(bar + 1);
        }
        e.push_back(ent(102, "102,4," + std::to_string(base) + "," + std::to_string(base + 2) +
                                 "," + std::to_string(base + 4) + "," +
                                 std::to_string(base + 6) + ";"));
        e.push_back(ent(142, "142,0,1," + std::to_string(base + 8) + ",0,1;"));
    }
    // the curves on surface are entries 13 and 25
    e.push_back(ent(144, "144,1," + std::to_string(n1) + ",2," + std::to_string(pto) + ",13,25;"));
    return igesFile(e);
}

#endif
