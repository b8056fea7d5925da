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
    int matrix = 0;
    int color = 0;
    std::string label;
    std::string status = "00000000";
};

inline std::string
igesLine(const std::string &data, char letter, int seq)
{
    std::string l = data;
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
        for (size_t i = 0; i < p.size() || i == 0; i += 64, ++n)
        {
            std::string d = p.substr(i, 64);
            d.resize(64, ' ');
            char de[16];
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
    std::snprintf(t, sizeof(t), "S%7dG%7dD%7dP%7d", 1, g, d, p);
    s += igesLine(t, 'T', 1);
    return s;
}

#endif
