#include "GU_ObjIO.h"

#include "GB_Attribute.h"
#include "GB_Group.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_Vector4.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace
{
const char theUV[] = "uv";
const char theN[] = "N";
const int64 theMaxLine = 1 << 24;

void
splitWords(const std::string &line, std::vector<std::string> &words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
}

bool
parseFloat(const std::string &s, float &v)
{
    char *end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == 0;
}

// An OBJ element number (1-based, or negative from the end) as an index
// below count; -1 when invalid.
int64
parseIndex(const std::string &s, int64 count)
{
    if (s.empty())
        return -1;
    char *end = nullptr;
    errno = 0;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end)
        return -1;
    if (n > 0 && n <= count)
        return n - 1;
    if (n < 0 && -n <= count)
        return count + n;
    return -1;
}

// A float attribute of at least need floats, of the vertices or else the
// points; null when neither has one.
const GB_Attribute *
findFloats(const GB_AttributeDict &dict, const char *name, int need)
{
    const GB_Attribute *a = dict.find(name);
    if (a && (a->getType() == GB_ATTRIB_FLOAT || a->getType() == GB_ATTRIB_VECTOR) &&
        a->getSize() >= need * 4)
        return a;
    return nullptr;
}

void
writeFloats(std::ostream &os, const char *what, const char *data, int n)
{
    os << what;
    for (int i = 0; i < n; ++i)
    {
        float f = 0;
        if (data)
            std::memcpy(&f, data + 4 * i, 4);
        char buf[32];
        std::snprintf(buf, sizeof(buf), " %.9g", double(f));
        os << buf;
    }
    os << '\n';
}
} // namespace

bool
GU_ObjIO::save(const GEO_Detail &gdp, std::ostream &os)
{
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        const UT_Vector4 &p = gdp.points()(i)->getPos();
        float xyzw[4] = {p.x(), p.y(), p.z(), p.w()};
        writeFloats(os, "v", reinterpret_cast<const char *>(xyzw), p.w() == 1 ? 3 : 4);
    }
    // Texture and normal data: per vertex, or per point.
    const GB_Attribute *vuv = findFloats(gdp.vertexAttribs(), theUV, 2);
    const GB_Attribute *vn = findFloats(gdp.vertexAttribs(), theN, 3);
    const GB_Attribute *puv = vuv ? nullptr : findFloats(gdp.pointAttribs(), theUV, 2);
    const GB_Attribute *pn = vn ? nullptr : findFloats(gdp.pointAttribs(), theN, 3);
    auto uvCount = [](const GB_Attribute *a) { return a->getSize() >= 12 ? 3 : 2; };
    if (puv || pn)
        for (int i = 0; i < gdp.getNumPoints(); ++i)
        {
            const char *rec = static_cast<const char *>(gdp.points()(i)->getAttribData());
            if (puv)
                writeFloats(os, "vt", rec + puv->getOffset(), uvCount(puv));
            if (pn)
                writeFloats(os, "vn", rec + pn->getOffset(), 3);
        }

    std::string groups = "\n";
    int64 nvtx = 0;
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Face *face = dynamic_cast<const GEO_Face *>(gdp.primitives()(i));
        if (!face || face->getPrimitiveId() != GEOPRIMPOLY)
            continue;
        bool any = false;
        for (int v = 0; v < face->getVertexCount() && !any; ++v)
            any = face->getVertex(v).getPt() != nullptr;
        if (!any)
            continue;
        std::string line = "g";
        for (GB_Group *g = gdp.primitiveGroups().head(); g; g = g->next())
            if (g->containsIndex(i) && !std::strpbrk(g->getName(), " \t\r\n"))
                line += std::string(" ") + g->getName();
        line += '\n';
        if (line != groups && !(groups == "\n" && line == "g\n"))
            os << line;
        groups = line;

        std::string f = face->isClosed() ? "f" : "l";
        for (int v = 0; v < face->getVertexCount(); ++v)
        {
            const GEO_Vertex &vtx = face->getVertex(v);
            if (!vtx.getPt())
                continue;
            const char *rec = static_cast<const char *>(vtx.getAttribData());
            if (vuv)
                writeFloats(os, "vt", rec + vuv->getOffset(), uvCount(vuv));
            if (vn)
                writeFloats(os, "vn", rec + vn->getOffset(), 3);
            ++nvtx;
            const int64 pt = vtx.getPt()->getNum() + 1;
            const int64 tex = vuv ? nvtx : (puv ? pt : 0);
            const int64 nml = vn ? nvtx : (pn ? pt : 0);
            f += ' ' + std::to_string(pt);
            if (tex || nml)
                f += '/' + (tex ? std::to_string(tex) : std::string());
            if (nml)
                f += '/' + std::to_string(nml);
        }
        os << f << '\n';
    }
    os.flush();
    return bool(os);
}

bool
GU_ObjIO::parseFace(GU_Detail &gdp, const std::vector<std::string> &words, bool closed)
{
    const int64 npts = gdp.getNumPoints();
    const int64 nuv = int64(myUVs.size() / 3), nn = int64(myNormals.size() / 3);
    struct Ref
    {
        int64 myPt, myUV, myN;
    };
    std::vector<Ref> refs;
    for (size_t w = 1; w < words.size(); ++w)
    {
        const std::string &s = words[w];
        const size_t a = s.find('/');
        const size_t b = a == std::string::npos ? a : s.find('/', a + 1);
        Ref r{parseIndex(s.substr(0, a), npts), -2, -2};
        if (a != std::string::npos)
        {
            const std::string t = s.substr(a + 1, b == std::string::npos ? b : b - a - 1);
            if (!t.empty() || b == std::string::npos)
                r.myUV = parseIndex(t, nuv);
            if (b != std::string::npos)
                r.myN = parseIndex(s.substr(b + 1), nn);
        }
        if (r.myPt < 0 || r.myUV == -1 || r.myN == -1)
            return false;
        refs.push_back(r);
    }
    if (refs.empty())
        return false;

    bool has_uv = false, has_n = false;
    for (const Ref &r : refs)
    {
        has_uv = has_uv || r.myUV >= 0;
        has_n = has_n || r.myN >= 0;
    }
    const float zero[3] = {0, 0, 0};
    const int uvoff = has_uv ? gdp.vertexAttribs().append(theUV, 12, GB_ATTRIB_FLOAT, zero) : -1;
    const int noff = has_n ? gdp.vertexAttribs().append(theN, 12, GB_ATTRIB_VECTOR, zero) : -1;

    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 0, closed ? 0 : 1, 0);
    for (const Ref &r : refs)
    {
        const int v = poly->appendVertex(gdp.points()(int(r.myPt)));
        GEO_Vertex &vtx = poly->getVertex(v);
        if (r.myUV >= 0 && uvoff >= 0)
            std::memcpy(vtx.castAttribData<float>(uvoff), &myUVs[size_t(r.myUV * 3)], 12);
        if (r.myN >= 0 && noff >= 0)
            std::memcpy(vtx.castAttribData<float>(noff), &myNormals[size_t(r.myN * 3)], 12);
    }
    for (const std::string &name : myGroups)
    {
        GB_Group *g = gdp.primitiveGroups().find(name.c_str());
        if (!g)
            g = gdp.primitiveGroups().newGroup(name.c_str());
        if (g)
            g->add(poly);
    }
    return true;
}

bool
GU_ObjIO::parseLine(GU_Detail &gdp, const std::string &line)
{
    std::vector<std::string> words;
    splitWords(line, words);
    if (words.empty() || words[0][0] == '#')
        return true;
    const std::string &cmd = words[0];
    if (cmd == "v" || cmd == "vn" || cmd == "vt")
    {
        const size_t n = words.size() - 1;
        const size_t lo = cmd == "vt" ? 1 : 3;
        const size_t hi = cmd == "vn" ? 3 : (cmd == "vt" ? 3 : 4);
        if (n < lo || n > hi)
            return false;
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < n; ++i)
            if (!parseFloat(words[i + 1], f[i]))
                return false;
        if (cmd == "v")
            gdp.insertPoint()->setPos(f[0], f[1], f[2], n == 4 ? f[3] : 1.0f);
        else
        {
            std::vector<float> &dst = cmd == "vt" ? myUVs : myNormals;
            if (cmd == "vt" && n < 3)
                f[2] = 0;
            dst.insert(dst.end(), f, f + 3);
        }
        return true;
    }
    if (cmd == "f" || cmd == "l")
        return parseFace(gdp, words, cmd == "f");
    if (cmd == "g")
    {
        myGroups.assign(words.begin() + 1, words.end());
        return true;
    }
    return true;
}

bool
GU_ObjIO::load(GU_Detail &gdp, UT_IStream &is)
{
    GU_ObjIO io;
    GU_Detail tmp;
    std::string line;
    bool ok = true;
    int64 lineno = 0;
    int c = is.getc();
    while (ok && c >= 0)
    {
        ++lineno;
        line.clear();
        while (c >= 0 && c != '\n')
        {
            if (c == 0 || int64(line.size()) >= theMaxLine)
            {
                ok = false;
                break;
            }
            line += char(c);
            c = is.getc();
        }
        ok = ok && io.parseLine(tmp, line);
        c = is.getc();
    }
    if (!ok)
    {
        const char *label = is.getLabel();
        std::string msg = label && *label ? label : "OBJ stream";
        msg += " (bad OBJ data on line " + std::to_string(lineno) + ")";
        UTaddError("Common", UT_CE_FILE_READ, msg.c_str());
        return false;
    }
    gdp.duplicate(tmp);
    return true;
}
