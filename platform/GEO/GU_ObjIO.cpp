/*
 * Converts between polygon meshes and OBJ text. Saving walks the points and then the primitives,
 * numbering the records it writes so that face lines can refer to them. Loading cuts the stream
 * into lines and picks a parser by the first word; texture coordinates and normals collect in
 * member arrays until a face copies them into its vertices, and group names stay current until the
 * next group line. Faces look up what earlier lines stored, so lines must be parsed in order.
 * Loading fills a temporary detail that is swapped in once the whole text has parsed.
 */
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

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace
{
const char theUV[] = "uv";
const char theN[] = "N";
const char theCd[] = "Cd";
// Longest accepted line in bytes (16777216); it also limits how far load() lets its buffer grow.
const int64 theMaxLine = 1 << 24;
const int64 theBlock = 1 << 20;

inline bool
isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The next word of [p, end) as [ws, we), with p past it; false when none
// is left.
inline bool
nextWord(const char *&p, const char *end, const char *&ws, const char *&we)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p == end)
        return false;
    ws = p;
    while (p < end && !isBlank(*p))
        ++p;
    we = p;
    return true;
}

// The word is copied because strtof needs a terminating zero, which a word inside the line buffer
// lacks. Requiring end to reach that zero refuses trailing characters: "1.5x" fails although
// strtof reads 1.5 from it.
bool
slowFloat(const char *s, const char *e, float &v)
{
    const std::string copy(s, e);
    char *end = nullptr;
    v = std::strtof(copy.c_str(), &end);
    return !copy.empty() && *end == 0;
}

// The whole word as a float, as strtof reads it.  Plain decimals go through
// from_chars (correctly rounded, as strtof is); what it refuses or cannot
// represent (hexadecimal, inf and nan, a leading '+' or space, overflow and
// underflow) goes to strtof.
inline bool
parseFloat(const char *s, const char *e, float &v)
{
    const char *d = s < e && *s == '-' ? s + 1 : s;
    if (d < e && ((*d >= '0' && *d <= '9') || *d == '.'))
    {
        // The end pointer must be checked too: on "0x10" from_chars stops after the 0 without an
        // error, and strtof then reads the word as 16.
        const std::from_chars_result r = std::from_chars(s, e, v);
        if (r.ec == std::errc() && r.ptr == e)
            return true;
    }
    return slowFloat(s, e, v);
}

// An OBJ element number n (1-based, or negative from the end) as an index
// below count; -1 when invalid.
inline int64
indexOf(long long n, int64 count)
{
    if (n > 0 && n <= count)
        return n - 1;
    if (n < 0 && -n <= count)
        return count + n;
    return -1;
}

int64
slowIndex(const char *s, const char *e, int64 count)
{
    if (s == e)
        return -1;
    const std::string copy(s, e);
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    const long long n = std::strtoll(copy.c_str(), &end, 10);
    if (errno || *end)
        return -1;
    return indexOf(n, count);
}

// The word [s, e) as an element number, as strtoll reads it.
inline int64
parseIndex(const char *s, const char *e, int64 count)
{
    const char *d = s < e && *s == '-' ? s + 1 : s;
    // Eighteen digits stay below 10^18 and fit a long long, so the loop cannot overflow. With
    // count 8, "-3" gives n = 3 and then indexOf(-3, 8) = 5, the sixth element. A word with a
    // leading '+' or more digits goes to slowIndex().
    if (d < e && e - d <= 18)
    {
        long long n = 0;
        const char *p = d;
        while (p < e && unsigned(*p - '0') < 10)
            n = n * 10 + (*p++ - '0');
        if (p == e)
            return indexOf(d == s ? n : -n, count);
    }
    return slowIndex(s, e, count);
}

// A float attribute of at least need floats, of the vertices or else the
// points; null when neither has one.
const GB_Attribute *
findFloats(const GB_AttributeDict &dict, const char *name, int need)
{
    // need counts floats and getSize() bytes, so a need of 3 asks for 12 bytes. A larger attribute
    // passes as well, and save() then uses its leading floats.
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
        // Nine significant digits are enough for a float to read back as the same value.
        std::snprintf(buf, sizeof(buf), " %.9g", double(f));
        os << buf;
    }
    os << '\n';
}
} // namespace

bool
GU_ObjIO::save(const GEO_Detail &gdp, std::ostream &os)
{
    const GB_Attribute *cd = findFloats(gdp.pointAttribs(), theCd, 3);
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        const UT_Vector4 &p = pt->getPos();
        float v[6] = {p.x(), p.y(), p.z(), p.w(), 0, 0};
        // The number of values tells parsePoint() what they mean: four are a position with w, six
        // a position with a colour. A colour therefore takes the place of w in v[3], which loses
        // nothing while w is 1.
        if (cd && p.w() == 1)
        {
            std::memcpy(v + 3, static_cast<const char *>(pt->getAttribData()) + cd->getOffset(),
                        12);
            writeFloats(os, "v", reinterpret_cast<const char *>(v), 6);
        }
        else
            writeFloats(os, "v", reinterpret_cast<const char *>(v), p.w() == 1 ? 3 : 4);
    }
    // Texture and normal data: per vertex, or per point.
    const GB_Attribute *vuv = findFloats(gdp.vertexAttribs(), theUV, 2);
    const GB_Attribute *vn = findFloats(gdp.vertexAttribs(), theN, 3);
    const GB_Attribute *puv = vuv ? nullptr : findFloats(gdp.pointAttribs(), theUV, 2);
    const GB_Attribute *pn = vn ? nullptr : findFloats(gdp.pointAttribs(), theN, 3);
    auto uvCount = [](const GB_Attribute *a) { return a->getSize() >= 12 ? 3 : 2; };
    // These lines are written for each point in point order, so the number of a point's "vt" or
    // "vn" equals that of its "v", and face words can use the point number for all three.
    if (puv || pn)
        for (int i = 0; i < gdp.getNumPoints(); ++i)
        {
            const char *rec = static_cast<const char *>(gdp.points()(i)->getAttribData());
            if (puv)
                writeFloats(os, "vt", rec + puv->getOffset(), uvCount(puv));
            if (pn)
                writeFloats(os, "vn", rec + pn->getOffset(), 3);
        }

    // The groups of each primitive, in group order: those of primitive i
    // are owner[first[i]] .. owner[first[i + 1] - 1].
    const int nprims = gdp.getNumPrimitives();
    std::vector<const GB_Group *> named;
    // A name with white space would be read back by setGroups() as several groups.
    for (const GB_Group *g = gdp.primitiveGroups().head(); g; g = g->next())
        if (!std::strpbrk(g->getName(), " \t\r\n"))
            named.push_back(g);
    // Counts go one slot up so that the running sum turns them into start positions. With
    // primitive 0 in two groups and primitive 1 in one, first goes from 0, 2, 1 to 0, 2, 3, and
    // owner gets 3 entries.
    std::vector<int> first(size_t(nprims) + 1, 0), members;
    for (const GB_Group *g : named)
    {
        g->getMembers(members);
        for (int m : members)
            if (m >= 0 && m < nprims)
                ++first[size_t(m) + 1];
    }
    for (size_t i = 0; i < size_t(nprims); ++i)
        first[i + 1] += first[i];
    std::vector<int> owner(static_cast<size_t>(first.back()));
    std::vector<int> fill(first.begin(), first.end() - 1);
    // Going through the groups in order leaves each primitive's slice of owner sorted by group, so
    // two equal sets of groups compare equal element by element below.
    for (size_t gi = 0; gi < named.size(); ++gi)
    {
        named[gi]->getMembers(members);
        for (int m : members)
            if (m >= 0 && m < nprims)
                owner[size_t(fill[size_t(m)]++)] = int(gi);
    }

    // The previous set starts empty, as it does in load(), so leading polygons without groups need
    // no "g" line.
    const int *prev = owner.data(), *prev_end = prev;
    int64 nvtx = 0;
    for (int i = 0; i < nprims; ++i)
    {
        const GEO_Face *face = dynamic_cast<const GEO_Face *>(gdp.primitives()(i));
        if (!face || face->getPrimitiveId() != GEOPRIMPOLY)
            continue;
        // Tested before the group comparison, so a skipped polygon neither writes a "g" line nor
        // changes the previous set.
        bool any = false;
        for (int v = 0; v < face->getVertexCount() && !any; ++v)
            any = face->getVertex(v).getPt() != nullptr;
        if (!any)
            continue;
        const int *cur = owner.data() + first[size_t(i)];
        const int *cur_end = owner.data() + first[size_t(i) + 1];
        // When the new set is empty this writes "g" alone, which ends the earlier groups for the
        // faces that follow.
        if (!std::equal(cur, cur_end, prev, prev_end))
        {
            os << 'g';
            for (const int *g = cur; g < cur_end; ++g)
                os << ' ' << named[size_t(*g)]->getName();
            os << '\n';
        }
        prev = cur;
        prev_end = cur_end;

        std::string f = face->isClosed() ? "f" : "l";
        for (int v = 0; v < face->getVertexCount(); ++v)
        {
            const GEO_Vertex &vtx = face->getVertex(v);
            // Skipped before nvtx is raised, so that the count stays in step with the "vt" and
            // "vn" lines written per vertex.
            if (!vtx.getPt())
                continue;
            const char *rec = static_cast<const char *>(vtx.getAttribData());
            if (vuv)
                writeFloats(os, "vt", rec + vuv->getOffset(), uvCount(vuv));
            if (vn)
                writeFloats(os, "vn", rec + vn->getOffset(), 3);
            ++nvtx;
            // Numbers are 1-based, which leaves 0 free to mark an absent part. Data from vertex
            // attributes is numbered by nvtx, data from point attributes by the point.
            const int64 pt = vtx.getPt()->getNum() + 1;
            const int64 tex = vuv ? nvtx : (puv ? pt : 0);
            const int64 nml = vn ? nvtx : (pn ? pt : 0);
            f += ' ' + std::to_string(pt);
            // Point 5 with normal 7 and no texture gives "5//7"; with texture 7 and no normal it
            // gives "5/7".
            if (tex || nml)
                f += '/' + (tex ? std::to_string(tex) : std::string());
            if (nml)
                f += '/' + std::to_string(nml);
        }
        os << f << '\n';
    }
    // Flushing first lets the returned state include failures that show up only when buffered text
    // is written out.
    os.flush();
    return bool(os);
}

void
GU_ObjIO::addVertexAttribs(GU_Detail &gdp, bool uv, bool n)
{
    // Called for each face, so it returns at once when the offsets needed are already known.
    if ((!uv || myUVOffset >= 0) && (!n || myNOffset >= 0))
        return;
    const float zero[3] = {0, 0, 0};
    GB_AttributeDict &dict = gdp.vertexAttribs();
    if (uv && myUVOffset < 0)
        dict.append(theUV, 12, GB_ATTRIB_FLOAT, zero);
    if (n && myNOffset < 0)
        dict.append(theN, 12, GB_ATTRIB_VECTOR, zero);
    // Adding one moves the records: both offsets afresh.
    myUVOffset = dict.getOffset(theUV, 12, GB_ATTRIB_FLOAT);
    myNOffset = dict.getOffset(theN, 12, GB_ATTRIB_VECTOR);
}

bool
GU_ObjIO::parseFace(GU_Detail &gdp, const char *p, const char *end, bool closed)
{
    // The counts are taken at this line, so a face can refer only to elements read before it, and
    // negative numbers count back from the latest of them.
    const int64 npts = gdp.getNumPoints();
    const int64 nuv = int64(myUVs.size() / 3), nn = int64(myNormals.size() / 3);
    bool has_uv = false, has_n = false;
    myRefs.clear();
    const char *ws, *we;
    while (nextWord(p, end, ws, we))
    {
        // p, p/t, p//n or p/t/n; a third '/' spoils the normal's number.
        Ref r{-1, -2, -2};
        const char *a = static_cast<const char *>(std::memchr(ws, '/', size_t(we - ws)));
        if (!a)
            r.myPt = parseIndex(ws, we, npts);
        else
        {
            r.myPt = parseIndex(ws, a, npts);
            const char *b = static_cast<const char *>(std::memchr(a + 1, '/', size_t(we - a - 1)));
            if (!b || b > a + 1)
                r.myUV = parseIndex(a + 1, b ? b : we, nuv);
            if (b)
                r.myN = parseIndex(b + 1, we, nn);
        }
        // In myUV and myN, -2 means the part was left out and -1 that its number was bad. The
        // point has no such option: it must be a valid index.
        if (r.myPt < 0 || r.myUV == -1 || r.myN == -1)
            return false;
        has_uv = has_uv || r.myUV >= 0;
        has_n = has_n || r.myN >= 0;
        myRefs.push_back(r);
    }
    if (myRefs.empty() || myRefs.size() > size_t(INT_MAX))
        return false;
    // Both steps wait until the whole line has been checked. The attributes come before the
    // polygon because its vertices are filled through the resulting offsets.
    addVertexAttribs(gdp, has_uv, has_n);

    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, int(myRefs.size()), closed ? 0 : 1, 0);
    for (size_t i = 0; i < myRefs.size(); ++i)
    {
        const Ref &r = myRefs[i];
        GEO_Vertex &vtx = poly->getVertex(int(i));
        vtx.setPt(gdp.points()(int(r.myPt)));
        if (r.myUV >= 0 && myUVOffset >= 0)
            std::memcpy(vtx.castAttribData<float>(myUVOffset), &myUVs[size_t(r.myUV * 3)], 12);
        if (r.myN >= 0 && myNOffset >= 0)
            std::memcpy(vtx.castAttribData<float>(myNOffset), &myNormals[size_t(r.myN * 3)], 12);
    }
    // Groups are looked up at the first face after a "g" line, so a "g" line without faces creates
    // none, and later faces reuse the pointers.
    if (!myFaceGroupsMade)
    {
        myFaceGroups.clear();
        for (const std::string &name : myGroups)
        {
            GB_Group *g = gdp.primitiveGroups().find(name.c_str());
            if (!g)
                g = gdp.primitiveGroups().newGroup(name.c_str());
            if (g)
                myFaceGroups.push_back(g);
        }
        myFaceGroupsMade = true;
    }
    for (GB_Group *g : myFaceGroups)
        g->add(poly);
    return true;
}

bool
GU_ObjIO::parsePoint(GU_Detail &gdp, const char *p, const char *end)
{
    float f[7];
    int n = 0;
    const char *ws, *we;
    while (nextWord(p, end, ws, we))
    {
        if (n == 7 || !parseFloat(ws, we, f[n]))
            return false;
        ++n;
    }
    // Five or seven values have no meaning here and are refused before a point is inserted.
    if (n != 3 && n != 4 && n != 6)
        return false;
    GEO_Point *pt = gdp.insertPoint();
    pt->setPos(f[0], f[1], f[2], n == 4 ? f[3] : 1.0f);
    if (n == 6)
    {
        // The colour attribute is added at the first coloured point and its offset kept for the
        // rest of the load. The record is fetched afterwards, through the new offset.
        if (myCdOffset < 0)
            myCdOffset = gdp.addDiffuseAttribute(GEO_POINT_DICT);
        if (myCdOffset >= 0)
            std::memcpy(pt->castAttribData<float>(myCdOffset), f + 3, 12);
    }
    return true;
}

void
GU_ObjIO::setGroups(const char *p, const char *end)
{
    myGroups.clear();
    const char *ws, *we;
    while (nextWord(p, end, ws, we))
        myGroups.emplace_back(ws, we);
    // Makes the next face resolve the new names; without it faces would keep joining the old
    // groups.
    myFaceGroupsMade = false;
}

bool
GU_ObjIO::parseLine(GU_Detail &gdp, const char *p, const char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    const char *ws, *we;
    // Blank lines and comments count as success, as do unknown statements further down; false is
    // kept for malformed data, which ends the load.
    if (p == end || *p == '#' || !nextWord(p, end, ws, we))
        return true;
    if (we - ws == 1)
        switch (*ws)
        {
        case 'v':
            return parsePoint(gdp, p, end);
        case 'f':
            return parseFace(gdp, p, end, true);
        case 'l':
            return parseFace(gdp, p, end, false);
        case 'g':
            setGroups(p, end);
            return true;
        default:
            return true;
        }
    if (we - ws != 2 || ws[0] != 'v' || (ws[1] != 't' && ws[1] != 'n'))
        return true;
    // "vt u [v [w]]" or "vn x y z".
    const bool uv = ws[1] == 't';
    float f[3] = {0, 0, 0};
    int n = 0;
    while (nextWord(p, end, ws, we))
    {
        if (n == 3 || !parseFloat(ws, we, f[n]))
            return false;
        ++n;
    }
    // Coordinates left out stay 0, so "vt 0.5" stores 0.5, 0, 0. Storing three floats for both
    // kinds lets parseFace() find element i at position 3 * i.
    if (n < (uv ? 1 : 3))
        return false;
    std::vector<float> &dst = uv ? myUVs : myNormals;
    dst.insert(dst.end(), f, f + 3);
    return true;
}

bool
GU_ObjIO::load(GU_Detail &gdp, UT_IStream &is)
{
    GU_ObjIO io;
    GU_Detail tmp;
    // Blocks of the stream; a line cut by the end of a block moves to the
    // front before the next block is read behind it.
    std::vector<char> buf(static_cast<size_t>(theBlock));
    size_t pos = 0, have = 0, scanned = 0;
    bool eof = false, ok = true;
    int64 lineno = 0;
    // The line is counted before it is tested, so the error message names the failing line. Zero
    // bytes are refused because the strtof and strtoll fallbacks would take one as the end of a
    // word.
    auto take = [&](const char *line, size_t len) {
        ++lineno;
        return int64(len) <= theMaxLine && !std::memchr(line, 0, len) &&
               io.parseLine(tmp, line, line + len);
    };
    while (ok)
    {
        // scanned marks the kept bytes already known to hold no newline; starting behind them
        // avoids searching a long line again after each block.
        const size_t from = std::max(pos, scanned);
        const char *nl = static_cast<const char *>(std::memchr(buf.data() + from, '\n', have - from));
        if (nl)
        {
            const char *line = buf.data() + pos;
            const size_t len = size_t(nl - line);
            pos += len + 1;
            ok = take(line, len);
            continue;
        }
        const size_t rest = have - pos;
        // The last line may lack a newline and is parsed here. With nothing left over, the text
        // ended in a newline and no extra line is counted.
        if (eof)
        {
            if (rest)
                ok = take(buf.data() + pos, rest);
            break;
        }
        // Stops a line without a newline from growing the buffer further. take() never sees this
        // line, so it is counted here.
        if (int64(rest) > theMaxLine)
        {
            ++lineno;
            ok = false;
            break;
        }
        // With pos 1048000 and have 1048576, the 576 bytes left move to the front and the next
        // block is read in at offset 576, the buffer first growing to 1049152 bytes.
        std::memmove(buf.data(), buf.data() + pos, rest);
        pos = 0;
        have = scanned = rest;
        if (buf.size() < have + size_t(theBlock))
            buf.resize(have + size_t(theBlock));
        const int64 got = is.bread(buf.data() + have, theBlock);
        if (got > 0)
            have += size_t(got);
        else
            eof = true;
    }
    if (!ok)
    {
        const char *label = is.getLabel();
        std::string msg = label && *label ? label : "OBJ stream";
        msg += " (bad OBJ data on line " + std::to_string(lineno) + ")";
        UTaddError("Common", UT_CE_FILE_READ, msg.c_str());
        return false;
    }
    gdp.swapDetail(tmp);
    return true;
}
