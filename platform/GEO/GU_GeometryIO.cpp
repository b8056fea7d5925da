// The Corvane geometry format.
//
// A saved detail starts with one text line, "CorvaneGeometry 2 ascii" or
// "CorvaneGeometry 2 binary" (version 1 files, which hold only polygons and
// particles, load as well), and then holds, in order:
//
//   counts <points> <primitives>
//   attributes point <n>        then n attribute declarations
//   attributes vertex <n>       ...
//   attributes primitive <n>    ...
//   attributes detail <n>       ...
//   detail <value of every detail attribute>
//   points        then per point: x y z w <point attribute values>
//   primitives    then per primitive:
//                 <type id> <flags> <vertex count> <primitive attribute values>
//                 <type data>
//                 and per vertex: <point number or -1> <vertex attribute values>
//   pointgroups <n>       then per group:
//   primitivegroups <n>     <name> <internal 0|1> <member count> <members...>
//   end
//
// An attribute declaration is <name> <type> <size in bytes> <type info>
// <default value>, and for index attributes (type 4) also <string count>
// <strings...>.  Type ids and codes are those of GEO_PrimTypeCompat.h and
// GB_AttribType.h.  A value of an attribute is, by its type: float and
// vector, size / 4 floats; int and index, size / 4 ints (an index outside
// the string table means no string); any other type, or a size that is not
// a multiple of 4, size raw bytes.  Group members are increasing element
// numbers.
//
// Flags and type data by primitive type (T is the 3x3 local transform as 9
// floats, row by row; these primitives have exactly one vertex, the centre):
//   polygon  (1)         flags bit 0: closed; no data
//   NURBS curve (2), Bezier curve (4)
//                        flags bit 0: closed; data <rational 0|1> B
//   mesh     (16)        flags bit 0: wrapped in u, bit 1: in v;
//                        data <rows> <columns> <surface type>; the vertex
//                        count is rows x columns, row by row
//   NURBS surface (32), Bezier surface (64)
//                        as a mesh, then <rational 0|1> B (u) B (v)
//                        <profiles 0|1>, and with profiles the profile
//                        detail from "counts" to "end" (and, binary, its
//                        end mark) as above, then "regions" <n> and per
//                        region <flags> <piece count> and per piece
//                        <profile primitive number or -1> <start> <end>
//   circle   (4096)      T
//   sphere   (8192)      T
//   tube     (16384)     flags bit 0: end caps; T <taper>
//   particle (32768)     no data
//   metaball (1048576)   T <weight> <kernel name string>
//   volume   (2^30)      T <xres> <yres> <zres> then xres x yres x zres
//                        floats, x fastest, then y, then z
// Other flags are 0.  A basis B is <order> <end interpolation 0|1, always
// 0 for Bezier> <knot count> <knots...> (GB_NUBBasis.h, GB_BezBasis.h);
// orders run from 2 to 32.  Bases that do not suit their vertices load
// as they are; such primitives do not evaluate.
//
// Text form: the words above appear as written, every item is a token
// separated by white space; finite floats are written with 9 significant
// digits (exact for 32 bits), NaN and infinities as '#' and the 8 hex digits
// of their bits (so NaN payloads survive; "nan" and "inf" still load),
// strings in double quotes with \\, \" and \xHH escapes, raw bytes as one
// token of 2 hex digits per byte.
// Binary form: the words are left out; every number is a big-endian 32-bit
// int or float, a string is its int length followed by its bytes, raw bytes
// are written as they are, and the end word is the int 0x43454E44.
//
// Limits checked on load: at most 2^30 points, primitives and vertices per
// primitive; 256 attributes per class, 4096 bytes per attribute and 65536
// bytes per element record; strings of at most 65536 bytes; 2^20 strings per
// index attribute; 4096 groups per class; 2^31 voxels per volume; 2^30
// knots per basis.  Elements are allocated only as their data is read, so a count larger than the data
// fails at the end of the input.

#include "GU_GeometryIO.h"

#include "GB_Attribute.h"
#include "GB_NUBBasis.h"
#include "GD_TrimFace.h"
#include "GD_TrimRegion.h"
#include "GB_AttributeDict.h"
#include "GB_Group.h"
#include "GB_GroupList.h"
#include "GEO_Curve.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimMesh.h"
#include "GEO_PrimMetaBall.h"
#include "GEO_PrimParticle.h"
#include "GEO_PrimTube.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_PrimVolume.h"
#include "GEO_Primitive.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_Vector4.h"
#include "gb_Spline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const char theMagic[] = "CorvaneGeometry";
const int32 theVersion = 2;
const int32 theEndMark = 0x43454E44;

const int32 theMaxElements = 1 << 30;
const int32 theMaxAttribs = 256;
const int32 theMaxAttribSize = 4096;
const int32 theMaxRecord = 65536;
const int32 theMaxString = 65536;
const int32 theMaxStrings = 1 << 20;
const int32 theMaxReserve = 1 << 22;
const int32 theMaxGroups = 4096;
const int64 theMaxVoxels = int64(1) << 31;

const size_t theOutBlock = size_t(1) << 20;
const size_t theInBlock = size_t(1) << 20;

enum ValueKind
{
    FLOATS,
    INTS,
    BYTES
};

ValueKind
valueKind(int type, int size)
{
    if (size % 4 != 0)
        return BYTES;
    if (type == GB_ATTRIB_FLOAT || type == GB_ATTRIB_VECTOR)
        return FLOATS;
    if (type == GB_ATTRIB_INT || type == GB_ATTRIB_INDEX)
        return INTS;
    return BYTES;
}

bool
isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int
hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline void
storeBE(char *p, uint32 v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

inline uint32
loadBE(const char *p)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return uint32(u[0]) << 24 | uint32(u[1]) << 16 | uint32(u[2]) << 8 | uint32(u[3]);
}

bool
isLoadable(int32 type)
{
    switch (type)
    {
    case GEOPRIMPOLY:
    case GEOPRIMNURBCURVE:
    case GEOPRIMBEZCURVE:
    case GEOPRIMMESH:
    case GEOPRIMNURBSURF:
    case GEOPRIMBEZSURF:
    case GEOPRIMCIRCLE:
    case GEOPRIMSPHERE:
    case GEOPRIMTUBE:
    case GEOPRIMPART:
    case GEOPRIMMETABALL:
    case GEOPRIMVOLUME:
        return true;
    default:
        return false;
    }
}

// Highest flag value of a type.
int32
maxFlags(int32 type)
{
    switch (type)
    {
    case GEOPRIMPOLY:
    case GEOPRIMNURBCURVE:
    case GEOPRIMBEZCURVE:
    case GEOPRIMTUBE:
        return 1;
    case GEOPRIMMESH:
    case GEOPRIMNURBSURF:
    case GEOPRIMBEZSURF:
        return 3;
    default:
        return 0;
    }
}

// The classes behind the type ids: faces, hulls and the centred kinds.
inline bool
isFace(unsigned type)
{
    return (type & GEOPRIMFACE) != 0;
}

inline bool
isHull(unsigned type)
{
    return (type & (GEOPRIMMESH | GEOPRIMNURBSURF | GEOPRIMBEZSURF)) != 0;
}

inline bool
isQuadric(unsigned type)
{
    return (type & (GEOPRIMCIRCLE | GEOPRIMSPHERE | GEOPRIMTUBE | GEOPRIMMETABALL |
                    GEOPRIMVOLUME)) != 0;
}

int32
primFlags(const GEO_Primitive &prim)
{
    const unsigned type = prim.getPrimitiveId();
    if (isFace(type))
        return static_cast<const GEO_Face &>(prim).isClosed() ? 1 : 0;
    if (isHull(type))
    {
        const GEO_Hull &h = static_cast<const GEO_Hull &>(prim);
        return (h.isWrappedU() ? 1 : 0) | (h.isWrappedV() ? 2 : 0);
    }
    if (type == GEOPRIMTUBE)
        return static_cast<const GEO_PrimTube &>(prim).endCaps() ? 1 : 0;
    return 0;
}
} // namespace

// Every attribute's bytes in dictionary order on the wire, against its place
// in the record.  A record of 32-bit words only, laid out as on the wire,
// converts as one run.
struct GU_GeometryIO::ValuePlan
{
    struct Slot
    {
        int myOffset;
        int mySize;
        bool myWords;
    };

    explicit ValuePlan(const GB_AttributeDict &dict) : myDict(dict), myBytes(0), myWordRun(true)
    {
        mySlots.reserve(size_t(dict.entries()));
        for (int i = 0; i < dict.entries(); ++i)
        {
            const GB_Attribute *a = dict.getAttrib(i);
            const Slot s{a->getOffset(), a->getSize(), valueKind(a->getType(), a->getSize()) != BYTES};
            myWordRun = myWordRun && s.myWords && size_t(s.myOffset) == myBytes;
            mySlots.push_back(s);
            myBytes += size_t(s.mySize);
        }
    }
    bool empty() const { return mySlots.empty(); }

    void decode(const char *src, char *record) const
    {
        if (myWordRun)
        {
            swapWords(src, record, myBytes);
            return;
        }
        for (const Slot &s : mySlots)
        {
            if (s.myWords)
                swapWords(src, record + s.myOffset, size_t(s.mySize));
            else
                std::memcpy(record + s.myOffset, src, size_t(s.mySize));
            src += s.mySize;
        }
    }
    void encode(const char *record, char *dst) const
    {
        if (myWordRun)
        {
            swapWords(record, dst, myBytes);
            return;
        }
        for (const Slot &s : mySlots)
        {
            if (s.myWords)
                swapWords(record + s.myOffset, dst, size_t(s.mySize));
            else
                std::memcpy(dst, record + s.myOffset, size_t(s.mySize));
            dst += s.mySize;
        }
    }
    // Reverses the bytes of each 32-bit word (big-endian <-> host).
    static void swapWords(const char *src, char *dst, size_t n)
    {
        for (size_t k = 0; k < n; k += 4)
        {
            const uint32 w = loadBE(src + k);
            std::memcpy(dst + k, &w, 4);
        }
    }

    const GB_AttributeDict &myDict;
    std::vector<Slot> mySlots;
    size_t myBytes;
    bool myWordRun;
};

GU_GeometryIO::GU_GeometryIO(std::ostream *os, UT_IStream *is, bool binary)
    : myOS(os), myIS(is), myBinary(binary), myOK(true), myLineStart(true), myOutLen(0), myInPos(0),
      myInEnd(0), myFetched(0), myKnownEnd(0)
{
}

// ---- writing ----------------------------------------------------------------

void
GU_GeometryIO::flushOut()
{
    if (myOutLen)
        myOS->write(myOut.data(), std::streamsize(myOutLen));
    myOutLen = 0;
}

char *
GU_GeometryIO::room(size_t n)
{
    if (myOutLen + n > myOut.size())
    {
        flushOut();
        if (n > myOut.size())
            myOut.resize(n);
    }
    char *at = myOut.data() + myOutLen;
    myOutLen += n;
    return at;
}

void
GU_GeometryIO::raw(const char *data, size_t n)
{
    if (n)
        std::memcpy(room(n), data, n);
}

void
GU_GeometryIO::tag(const char *word)
{
    if (myBinary)
        return;
    if (!myLineStart)
        raw(" ", 1);
    raw(word, std::strlen(word));
    myLineStart = false;
}

void
GU_GeometryIO::newline()
{
    if (myBinary)
        return;
    raw("\n", 1);
    myLineStart = true;
}

void
GU_GeometryIO::putInt(int32 v)
{
    if (myBinary)
    {
        storeBE(room(4), uint32(v));
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", int(v));
    tag(buf);
}

void
GU_GeometryIO::putFloat(fpreal32 v)
{
    uint32 bits;
    std::memcpy(&bits, &v, 4);
    if (myBinary)
    {
        storeBE(room(4), bits);
        return;
    }
    char buf[32];
    if (std::isfinite(v))
        std::snprintf(buf, sizeof(buf), "%.9g", double(v));
    else
        std::snprintf(buf, sizeof(buf), "#%08x", unsigned(bits));
    tag(buf);
}

void
GU_GeometryIO::putString(const std::string &s)
{
    if (myBinary)
    {
        putInt(int32(s.size()));
        raw(s.data(), s.size());
        return;
    }
    std::string q = "\"";
    for (unsigned char c : s)
    {
        if (c == '"' || c == '\\')
        {
            q += '\\';
            q += char(c);
        }
        else if (c < 0x20 || c >= 0x7f)
        {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\x%02x", unsigned(c));
            q += buf;
        }
        else
            q += char(c);
    }
    q += '"';
    tag(q.c_str());
}

void
GU_GeometryIO::putValue(int type, int size, const char *data)
{
    const ValueKind kind = valueKind(type, size);
    if (kind == BYTES)
    {
        if (myBinary)
        {
            raw(data, size_t(size));
            return;
        }
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (int i = 0; i < size; ++i)
        {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        tag(hex.c_str());
        return;
    }
    if (myBinary)
    {
        // Floats and ints alike: their 32 bits in big-endian order.
        char *d = room(size_t(size));
        for (int k = 0; k < size; k += 4)
        {
            uint32 w;
            std::memcpy(&w, data + k, 4);
            storeBE(d + k, w);
        }
        return;
    }
    for (int k = 0; k < size; k += 4)
    {
        if (kind == FLOATS)
        {
            fpreal32 f;
            std::memcpy(&f, data + k, 4);
            putFloat(f);
        }
        else
        {
            int32 i;
            std::memcpy(&i, data + k, 4);
            putInt(i);
        }
    }
}

void
GU_GeometryIO::putValues(const GB_AttributeDict &dict, const void *record)
{
    const char *r = static_cast<const char *>(record);
    if (myBinary && r)
    {
        if (dict.entries() > 0)
            putValues(ValuePlan(dict), record);
        return;
    }
    for (int i = 0; i < dict.entries(); ++i)
    {
        const GB_Attribute *a = dict.getAttrib(i);
        if (r)
            putValue(a->getType(), a->getSize(), r + a->getOffset());
        else
            putValue(a->getType(), a->getSize(), static_cast<const char *>(a->getDefault()));
    }
}

void
GU_GeometryIO::putValues(const ValuePlan &plan, const void *record)
{
    if (!myBinary || !record)
    {
        putValues(plan.myDict, record);
        return;
    }
    if (!plan.empty())
        plan.encode(static_cast<const char *>(record), room(plan.myBytes));
}

void
GU_GeometryIO::putDict(const GB_AttributeDict &dict, const char *label)
{
    tag("attributes");
    tag(label);
    putInt(dict.entries());
    newline();
    for (int i = 0; i < dict.entries(); ++i)
    {
        const GB_Attribute *a = dict.getAttrib(i);
        putString(a->getName());
        putInt(a->getType());
        putInt(a->getSize());
        putInt(a->getTypeInfo());
        putValue(a->getType(), a->getSize(), static_cast<const char *>(a->getDefault()));
        if (a->getType() == GB_ATTRIB_INDEX)
        {
            putInt(a->getIndexSize());
            for (int s = 0; s < a->getIndexSize(); ++s)
                putString(a->getIndex(s));
        }
        newline();
    }
}

void
GU_GeometryIO::putGroups(const GB_GroupList &groups, const char *label)
{
    tag(label);
    putInt(groups.entries());
    newline();
    std::vector<int> members;
    for (GB_Group *g = groups.head(); g; g = g->next())
    {
        g->getMembers(members);
        putString(g->getName());
        putInt(g->isInternal() ? 1 : 0);
        putInt(int32(members.size()));
        for (int m : members)
            putInt(m);
        newline();
    }
}

void
GU_GeometryIO::putPrimData(const GEO_Primitive &prim)
{
    const unsigned type = prim.getPrimitiveId();
    if (type == GEOPRIMNURBCURVE || type == GEOPRIMBEZCURVE)
    {
        const GEO_Curve &c = static_cast<const GEO_Curve &>(prim);
        putInt(c.isRational() ? 1 : 0);
        putBasis(c.getBasis());
        return;
    }
    if (isHull(type))
    {
        const GEO_Hull &h = static_cast<const GEO_Hull &>(prim);
        putInt(h.getNumRows());
        putInt(h.getNumCols());
        putInt(h.getSurfaceType());
        if (type != GEOPRIMMESH)
        {
            const GEO_TPSurf &s = static_cast<const GEO_TPSurf &>(prim);
            putInt(s.isRational() ? 1 : 0);
            putBasis(s.getUBasis());
            putBasis(s.getVBasis());
            putProfiles(s.getProfiles());
        }
        return;
    }
    if (!isQuadric(type))
        return;
    const UT_Matrix3 &m = static_cast<const GEO_Quadric &>(prim).getTransform();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            putFloat(m(r, c));
    switch (prim.getPrimitiveId())
    {
    case GEOPRIMTUBE:
        putFloat(static_cast<const GEO_PrimTube &>(prim).getTaper());
        break;
    case GEOPRIMMETABALL:
    {
        const GEO_PrimMetaBall &b = static_cast<const GEO_PrimMetaBall &>(prim);
        putFloat(b.getWeight());
        putString(b.getMetaKernel());
        break;
    }
    case GEOPRIMVOLUME:
    {
        const GEO_PrimVolume &v = static_cast<const GEO_PrimVolume &>(prim);
        int res[3];
        v.getRes(res[0], res[1], res[2]);
        for (int r : res)
            putInt(r);
        const fpreal32 *vox = v.getVoxelData();
        for (int64 i = 0, n = v.getNumVoxels(); i < n; ++i)
        {
            putFloat(vox[i]);
            if (!myBinary && i % 8 == 7)
                newline();
        }
        break;
    }
    default:
        break;
    }
}

void
GU_GeometryIO::putBasis(const GB_Basis *basis)
{
    const GB_NUBBasis *nub = dynamic_cast<const GB_NUBBasis *>(basis);
    putInt(basis ? basis->getOrder() : 0);
    putInt(nub && nub->getEndInterpolation() ? 1 : 0);
    putInt(basis ? basis->getLength() : 0);
    for (int i = 0, n = basis ? basis->getLength() : 0; i < n; ++i)
        putFloat(basis->getKnot(i));
    newline();
}

void
GU_GeometryIO::putProfiles(const GEO_Profiles *prof)
{
    putInt(prof ? 1 : 0);
    newline();
    if (!prof)
        return;
    putBody(*prof);
    tag("regions");
    putInt(prof->getNumTrimRegions());
    newline();
    for (int i = 0; i < prof->getNumTrimRegions(); ++i)
    {
        const GD_TrimRegion *r = prof->getTrimRegion(i);
        putInt(r->getFlags());
        putInt(r->length());
        for (UT_LinkNode *n = r->head(); n; n = n->next())
        {
            const GD_TrimFace *tf = static_cast<const GD_TrimFace *>(n);
            putInt(tf->getFace() ? tf->getFace()->getNum() : -1);
            putFloat(tf->getStart());
            putFloat(tf->getEnd());
        }
        newline();
    }
}

void
GU_GeometryIO::putDetail(const GEO_Detail &gdp)
{
    char head[64];
    std::snprintf(head, sizeof(head), "%s %d %s\n", theMagic, int(theVersion),
                  myBinary ? "binary" : "ascii");
    myOut.resize(theOutBlock);
    raw(head, std::strlen(head));
    putBody(gdp);
    flushOut();
}

void
GU_GeometryIO::putBody(const GEO_Detail &gdp)
{
    tag("counts");
    putInt(gdp.getNumPoints());
    putInt(gdp.getNumPrimitives());
    newline();
    putDict(gdp.pointAttribs(), "point");
    putDict(gdp.vertexAttribs(), "vertex");
    putDict(gdp.primitiveAttribs(), "primitive");
    putDict(gdp.attribs(), "detail");
    tag("detail");
    putValues(gdp.attribs(), gdp.getDetailAttribData());
    newline();

    const ValuePlan ptplan(gdp.pointAttribs());
    const ValuePlan primplan(gdp.primitiveAttribs());
    const ValuePlan vtxplan(gdp.vertexAttribs());
    tag("points");
    newline();
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        if (myBinary)
            ValuePlan::swapWords(reinterpret_cast<const char *>(pt->getPos().data()), room(16),
                                 16);
        else
            for (int c = 0; c < 4; ++c)
                putFloat(pt->getPos()(c));
        putValues(ptplan, pt->getAttribData());
        newline();
    }

    tag("primitives");
    newline();
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        putInt(int32(prim->getPrimitiveId()));
        putInt(primFlags(*prim));
        putInt(prim->getVertexCount());
        putValues(primplan, prim->getAttribData());
        putPrimData(*prim);
        const GEO_VertexArray &verts = prim->myVertices;
        if (myBinary && vtxplan.empty())
        {
            // Point numbers only: one block.
            char *d = room(verts.size() * 4);
            for (const GEO_Vertex &vtx : verts)
            {
                storeBE(d, uint32(vtx.getPt() ? vtx.getPt()->getNum() : -1));
                d += 4;
            }
            continue;
        }
        for (const GEO_Vertex &vtx : verts)
        {
            putInt(vtx.getPt() ? vtx.getPt()->getNum() : -1);
            putValues(vtxplan, vtx.getAttribData());
        }
        newline();
    }

    putGroups(gdp.pointGroups(), "pointgroups");
    putGroups(gdp.primitiveGroups(), "primitivegroups");
    tag("end");
    newline();
    if (myBinary)
        putInt(theEndMark);
}

bool
GU_GeometryIO::save(const GEO_Detail &gdp, std::ostream &os, bool binary)
{
    GU_GeometryIO io(&os, nullptr, binary);
    io.putDetail(gdp);
    os.flush();
    return bool(os);
}

// ---- reading ----------------------------------------------------------------

bool
GU_GeometryIO::fail()
{
    myOK = false;
    return false;
}

void
GU_GeometryIO::mustFollow(int64 bytes)
{
    const int64 at = myFetched - int64(myInEnd - myInPos);
    myKnownEnd = std::max(myKnownEnd, at + bytes);
}

bool
GU_GeometryIO::need(size_t n)
{
    const size_t have = myInEnd - myInPos;
    if (have >= n)
        return true;
    if (!myOK)
        return false;
    if (myInPos > 0)
    {
        std::memmove(myIn.data(), myIn.data() + myInPos, have);
        myInPos = 0;
        myInEnd = have;
    }
    const int64 want = int64(n - have);
    const int64 ahead = std::min<int64>(myKnownEnd - myFetched, int64(theInBlock));
    const int64 get = std::max(want, ahead);
    if (myIn.size() < have + size_t(get))
        myIn.resize(have + size_t(get));
    const int64 got = myIS->bread(myIn.data() + have, get);
    if (got > 0)
    {
        myFetched += got;
        myInEnd += size_t(got);
    }
    return got >= want || fail();
}

bool
GU_GeometryIO::token(std::string &tok, int64 max_len)
{
    tok.clear();
    if (!myOK)
        return false;
    int c = myIS->getc();
    while (c >= 0 && isSpace(c))
        c = myIS->getc();
    if (c < 0)
        return fail();
    for (;;)
    {
        if (int64(tok.size()) >= max_len)
            return fail();
        tok += char(c);
        const int next = myIS->peek();
        if (next < 0 || isSpace(next))
            return true;
        c = myIS->getc();
    }
}

bool
GU_GeometryIO::expect(const char *word)
{
    if (myBinary)
        return myOK;
    std::string tok;
    return token(tok, 32) && (tok == word || fail());
}

bool
GU_GeometryIO::getInt(int32 &v)
{
    if (!myOK)
        return false;
    if (myBinary)
    {
        if (!need(4))
            return false;
        v = int32(loadBE(myIn.data() + myInPos));
        myInPos += 4;
        return true;
    }
    std::string tok;
    if (!token(tok, 16))
        return false;
    char *end = nullptr;
    errno = 0;
    const long long n = std::strtoll(tok.c_str(), &end, 10);
    if (errno || *end || n < INT32_MIN || n > INT32_MAX)
        return fail();
    v = int32(n);
    return true;
}

bool
GU_GeometryIO::getCount(int32 &v, int32 max)
{
    return getInt(v) && ((v >= 0 && v <= max) || fail());
}

bool
GU_GeometryIO::getFloat(fpreal32 &v)
{
    if (!myOK)
        return false;
    if (myBinary)
    {
        if (!need(4))
            return false;
        const uint32 bits = loadBE(myIn.data() + myInPos);
        std::memcpy(&v, &bits, 4);
        myInPos += 4;
        return true;
    }
    std::string tok;
    if (!token(tok, 64))
        return false;
    if (tok[0] == '#')
    {
        // The exact bits of a non-finite value.
        if (tok.size() != 9)
            return fail();
        uint32 bits = 0;
        for (size_t i = 1; i < 9; ++i)
        {
            const int d = hexDigit(tok[i]);
            if (d < 0)
                return fail();
            bits = bits << 4 | uint32(d);
        }
        std::memcpy(&v, &bits, 4);
        return true;
    }
    char *end = nullptr;
    v = std::strtof(tok.c_str(), &end);
    return *end == 0 || fail();
}

bool
GU_GeometryIO::getString(std::string &s)
{
    s.clear();
    if (!myOK)
        return false;
    if (myBinary)
    {
        int32 n;
        if (!getCount(n, theMaxString) || !need(size_t(n)))
            return false;
        s.assign(myIn.data() + myInPos, size_t(n));
        myInPos += size_t(n);
        return true;
    }
    int c = myIS->getc();
    while (c >= 0 && isSpace(c))
        c = myIS->getc();
    if (c != '"')
        return fail();
    for (;;)
    {
        c = myIS->getc();
        if (c < 0)
            return fail();
        if (c == '"')
            break;
        if (c == '\\')
        {
            c = myIS->getc();
            if (c == 'x')
            {
                const int hi = hexDigit(myIS->getc());
                const int lo = hexDigit(myIS->getc());
                if (hi < 0 || lo < 0)
                    return fail();
                c = hi * 16 + lo;
            }
            else if (c != '"' && c != '\\')
                return fail();
        }
        if (int64(s.size()) >= theMaxString)
            return fail();
        s += char(c);
    }
    const int next = myIS->peek();
    return next < 0 || isSpace(next) || fail();
}

bool
GU_GeometryIO::getValue(int type, int size, char *data)
{
    const ValueKind kind = valueKind(type, size);
    if (myBinary)
    {
        if (!myOK || !need(size_t(size)))
            return false;
        const char *src = myIn.data() + myInPos;
        myInPos += size_t(size);
        if (kind == BYTES)
        {
            std::memcpy(data, src, size_t(size));
            return true;
        }
        for (int k = 0; k < size; k += 4)
        {
            const uint32 w = loadBE(src + k);
            std::memcpy(data + k, &w, 4);
        }
        return true;
    }
    if (kind == BYTES)
    {
        std::string tok;
        if (!token(tok, int64(size) * 2))
            return false;
        if (int64(tok.size()) != int64(size) * 2)
            return fail();
        for (int i = 0; i < size; ++i)
        {
            const int hi = hexDigit(tok[size_t(2 * i)]);
            const int lo = hexDigit(tok[size_t(2 * i + 1)]);
            if (hi < 0 || lo < 0)
                return fail();
            data[i] = char(hi * 16 + lo);
        }
        return true;
    }
    for (int k = 0; k < size; k += 4)
    {
        if (kind == FLOATS)
        {
            fpreal32 f;
            if (!getFloat(f))
                return false;
            std::memcpy(data + k, &f, 4);
        }
        else
        {
            int32 i;
            if (!getInt(i))
                return false;
            std::memcpy(data + k, &i, 4);
        }
    }
    return true;
}

bool
GU_GeometryIO::getValues(const GB_AttributeDict &dict, void *record)
{
    char *r = static_cast<char *>(record);
    if (myBinary && r && dict.entries() > 0)
        return getValues(ValuePlan(dict), record);
    for (int i = 0; i < dict.entries() && myOK; ++i)
    {
        const GB_Attribute *a = dict.getAttrib(i);
        if (!r)
            return fail();
        getValue(a->getType(), a->getSize(), r + a->getOffset());
    }
    return myOK;
}

bool
GU_GeometryIO::getValues(const ValuePlan &plan, void *record)
{
    if (!myBinary || !record || plan.empty())
        return getValues(plan.myDict, record);
    if (!myOK || !need(plan.myBytes))
        return false;
    plan.decode(myIn.data() + myInPos, static_cast<char *>(record));
    myInPos += plan.myBytes;
    return true;
}

bool
GU_GeometryIO::getDict(GB_AttributeDict &dict, const char *label)
{
    int32 n;
    if (!expect("attributes") || !expect(label) || !getCount(n, theMaxAttribs))
        return false;
    std::string name, str;
    std::vector<char> def;
    for (int32 i = 0; i < n; ++i)
    {
        int32 type, size, typeinfo;
        if (!getString(name) || !getCount(type, GB_ATTRIB_VECTOR) ||
            !getCount(size, theMaxAttribSize) || !getInt(typeinfo))
            return false;
        if (name.empty() || size == 0 || std::strlen(name.c_str()) != name.size() ||
            dict.getAllocSize() + size > theMaxRecord)
            return fail();
        def.assign(size_t(size), 0);
        if (!getValue(type, size, def.data()))
            return false;
        if (dict.append(name.c_str(), size, GB_AttribType(type), def.data(), typeinfo) < 0 ||
            dict.getAllocSize() > theMaxRecord)
            return fail();
        if (type != GB_ATTRIB_INDEX)
            continue;
        GB_Attribute *a = dict.find(name.c_str());
        int32 nstr;
        if (!getCount(nstr, theMaxStrings))
            return false;
        for (int32 s = 0; s < nstr; ++s)
        {
            if (!getString(str))
                return false;
            if (std::strlen(str.c_str()) != str.size() || a->findIndex(str.c_str()) >= 0)
                return fail();
            a->addIndex(str.c_str());
        }
    }
    return true;
}

bool
GU_GeometryIO::getGroups(GB_GroupList &groups, const char *label, int32 nelems)
{
    int32 n;
    if (!expect(label) || !getCount(n, theMaxGroups))
        return false;
    std::string name;
    for (int32 i = 0; i < n; ++i)
    {
        int32 internal, count;
        if (!getString(name) || !getCount(internal, 1) || !getCount(count, nelems))
            return false;
        if (std::strlen(name.c_str()) != name.size())
            return fail();
        GB_Group *g = groups.newGroup(name.c_str(), internal);
        if (!g)
            return fail();
        if (myBinary)
            mustFollow(int64(count) * 4);
        int32 prev = -1;
        for (int32 m = 0; m < count; ++m)
        {
            int32 num;
            if (!getInt(num))
                return false;
            if (num <= prev || num >= nelems)
                return fail();
            g->addIndex(num);
            prev = num;
        }
    }
    return true;
}

bool
GU_GeometryIO::getFloats(std::vector<fpreal32> &values, int64 n)
{
    // In blocks: memory grows only with the data read.
    values.clear();
    const int64 block = 1 << 18;
    for (int64 done = 0; done < n;)
    {
        const int64 k = std::min(block, n - done);
        if (myBinary)
            mustFollow(k * 4);
        values.resize(size_t(done + k));
        for (int64 i = 0; i < k; ++i)
            if (!getFloat(values[size_t(done + i)]))
                return false;
        done += k;
    }
    return true;
}

bool
GU_GeometryIO::getBasis(GB_Basis *basis)
{
    // Any knots load; the primitive checks its basis before it evaluates.
    int32 order, interp, count;
    if (!getCount(order, gb_Spline::theMaxDegree + 1) || !getCount(interp, 1) ||
        !getCount(count, theMaxElements))
        return false;
    if (order < 2 || !basis || basis->getOrder() < 1)
        return fail();
    if (!getFloats(basis->getKnots(), count))
        return false;
    basis->setOrder(order);
    if (GB_NUBBasis *nub = dynamic_cast<GB_NUBBasis *>(basis))
        nub->setEndInterpolation(interp != 0);
    else if (interp)
        return fail();
    return true;
}

bool
GU_GeometryIO::getProfiles(GEO_TPSurf &surf)
{
    int32 has;
    if (!getCount(has, 1))
        return false;
    if (!has)
        return true;
    // A profile detail makes no surfaces, so this nests once at most.
    GEO_Profiles *prof = surf.profiles(1);
    int32 nregions;
    if (!getDetail(*prof) || !expect("regions") || !getCount(nregions, theMaxGroups))
        return false;
    for (int32 i = 0; i < nregions; ++i)
    {
        int32 flags, nfaces;
        if (!getInt(flags) || !getCount(nfaces, theMaxElements))
            return false;
        GD_TrimRegion *r = prof->appendTrimRegion(flags);
        for (int32 f = 0; f < nfaces; ++f)
        {
            int32 num;
            fpreal32 start, end;
            if (!getInt(num) || !getFloat(start) || !getFloat(end))
                return false;
            GD_Face *face = nullptr;
            if (num >= 0)
            {
                const GEO_Primitive *p = prof->primitives().entry(num);
                if (!p || !(p->getPrimitiveId() & GEOPRIMFACE))
                    return fail();
                face = static_cast<GD_Face *>(const_cast<GEO_Primitive *>(p));
            }
            else if (num != -1)
                return fail();
            r->append(new GD_TrimFace(face, start, end));
        }
    }
    return true;
}

GEO_Primitive *
GU_GeometryIO::getPrimitive(GEO_Detail &gdp, int32 type, int32 flags, int32 nv,
                            const ValuePlan &primplan)
{
    // The primitive comes first, so that its attribute values are read into
    // its own record; the type data follows them.
    if (!isLoadable(type) || flags > maxFlags(type))
    {
        fail();
        return nullptr;
    }
    if (isQuadric(unsigned(type)) && nv != 1)
    {
        fail();
        return nullptr;
    }
    GEO_Primitive *prim = gdp.appendPrimitive(unsigned(type));
    if (!prim)
    {
        fail(); // a kind this detail does not hold
        return nullptr;
    }
    if (!getValues(primplan, prim->getAttribData()))
        return nullptr;
    if (isFace(unsigned(type)))
    {
        GEO_Face *face = static_cast<GEO_Face *>(prim);
        if (flags & 1)
            face->close();
        else
            face->open();
        if (type != GEOPRIMPOLY)
        {
            GEO_Curve *c = static_cast<GEO_Curve *>(prim);
            int32 rational;
            if (!getCount(rational, 1) || !getBasis(c->getBasis()))
                return nullptr;
            c->setRational(rational != 0);
        }
        return prim;
    }
    if (isHull(unsigned(type)))
    {
        GEO_Hull *hull = static_cast<GEO_Hull *>(prim);
        int32 rows, cols, stype;
        if (!getCount(rows, theMaxElements) || !getCount(cols, theMaxElements) ||
            !getCount(stype, GEO_PATCH_REVTRIANGLE))
            return nullptr;
        if (int64(rows) * cols != nv)
        {
            fail();
            return nullptr;
        }
        // The vertices are read below; only the shape is set here.
        hull->myRows = rows;
        hull->myCols = cols;
        hull->setWrapU(flags & 1);
        hull->setWrapV(flags & 2);
        hull->setSurfaceType(GEO_SurfaceType(stype));
        if (type != GEOPRIMMESH)
        {
            GEO_TPSurf *surf = static_cast<GEO_TPSurf *>(prim);
            int32 rational;
            if (!getCount(rational, 1) || !getBasis(surf->getUBasis()) ||
                !getBasis(surf->getVBasis()))
                return nullptr;
            surf->setRational(rational != 0);
            if (!getProfiles(*surf))
                return nullptr;
        }
        return prim;
    }
    if (!isQuadric(unsigned(type)))
        return prim; // particles
    GEO_Quadric *q = static_cast<GEO_Quadric *>(prim);
    UT_Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!getFloat(m(r, c)))
                return nullptr;
    q->setTransform(m);
    if (type == GEOPRIMTUBE)
    {
        GEO_PrimTube *t = static_cast<GEO_PrimTube *>(prim);
        fpreal32 taper;
        if (!getFloat(taper))
            return nullptr;
        t->setTaper(taper);
        t->setEndCaps(flags & 1);
    }
    else if (type == GEOPRIMMETABALL)
    {
        GEO_PrimMetaBall *b = static_cast<GEO_PrimMetaBall *>(prim);
        fpreal32 w;
        std::string kernel;
        if (!getFloat(w) || !getString(kernel))
            return nullptr;
        if (!b->setMetaKernel(kernel.c_str()))
        {
            fail();
            return nullptr;
        }
        b->setWeight(w);
    }
    else if (type == GEOPRIMVOLUME)
    {
        int32 res[3];
        for (int32 &r : res)
            if (!getCount(r, INT32_MAX))
                return nullptr;
        const int64 n = GEO_PrimVolume::voxelCount(res[0], res[1], res[2]);
        if (n < 0 || n > theMaxVoxels)
        {
            fail();
            return nullptr;
        }
        std::vector<fpreal32> vox;
        if (!getFloats(vox, n))
            return nullptr;
        static_cast<GEO_PrimVolume *>(prim)->setVoxels(res[0], res[1], res[2], vox.data());
    }
    return prim;
}

bool
GU_GeometryIO::getPoints(GEO_Detail &gdp, int32 npts, const ValuePlan &plan)
{
    if (!myBinary)
    {
        for (int32 i = 0; i < npts; ++i)
        {
            fpreal32 p[4];
            for (fpreal32 &c : p)
                if (!getFloat(c))
                    return false;
            GEO_Point *pt = gdp.insertPoint();
            pt->setPos(p[0], p[1], p[2], p[3]);
            if (!getValues(plan, pt->getAttribData()))
                return false;
        }
        return true;
    }
    // In blocks of whole points.
    const size_t wire = 16 + plan.myBytes;
    const int32 block = int32(std::max<size_t>(1, theInBlock / wire));
    for (int32 i = 0; i < npts;)
    {
        const int32 k = std::min(npts - i, block);
        if (!need(size_t(k) * wire))
            return false;
        const char *src = myIn.data() + myInPos;
        myInPos += size_t(k) * wire;
        for (int32 j = 0; j < k; ++j, src += wire)
        {
            GEO_Point *pt = gdp.insertPoint();
            UT_Vector4 &pos = pt->getPos();
            ValuePlan::swapWords(src, reinterpret_cast<char *>(pos.data()), 16);
            if (plan.empty())
                continue;
            char *record = static_cast<char *>(pt->getAttribData());
            if (!record)
                return fail();
            plan.decode(src + 16, record);
        }
        i += k;
    }
    return true;
}

bool
GU_GeometryIO::getVertices(GEO_Detail &gdp, GEO_Primitive &prim, int32 nv, const ValuePlan &plan)
{
    GEO_Quadric *quadric =
        isQuadric(prim.getPrimitiveId()) ? static_cast<GEO_Quadric *>(&prim) : nullptr;
    const std::vector<GEO_Point *> &pts = gdp.points().myPoints;
    const int32 npts = int32(pts.size());
    prim.reserveVertices(std::min(nv, 4096));
    if (!myBinary)
    {
        for (int32 v = 0; v < nv; ++v)
        {
            int32 num;
            if (!getInt(num))
                return false;
            if (num < -1 || num >= npts)
                return fail();
            GEO_Point *pt = num >= 0 ? pts[size_t(num)] : nullptr;
            GEO_Vertex &vtx = quadric ? quadric->setCenterPoint(pt) : prim.appendVertexRecord(pt);
            if (!getValues(plan, vtx.getAttribData()))
                return false;
        }
        return true;
    }
    // In blocks of whole vertices: point number, then the values.
    const size_t wire = 4 + plan.myBytes;
    const int32 block = int32(std::max<size_t>(1, theInBlock / wire));
    for (int32 v = 0; v < nv;)
    {
        const int32 k = std::min(nv - v, block);
        if (!need(size_t(k) * wire))
            return false;
        const char *src = myIn.data() + myInPos;
        myInPos += size_t(k) * wire;
        for (int32 j = 0; j < k; ++j, src += wire)
        {
            const int32 num = int32(loadBE(src));
            if (num < -1 || num >= npts)
                return fail();
            GEO_Point *pt = num >= 0 ? pts[size_t(num)] : nullptr;
            GEO_Vertex &vtx = quadric ? quadric->setCenterPoint(pt) : prim.appendVertexRecord(pt);
            if (plan.empty())
                continue;
            char *record = static_cast<char *>(vtx.getAttribData());
            if (!record)
                return fail();
            plan.decode(src + 4, record);
        }
        v += k;
    }
    return true;
}

bool
GU_GeometryIO::getDetail(GEO_Detail &gdp)
{
    int32 npts, nprims;
    if (!expect("counts") || !getCount(npts, theMaxElements) ||
        !getCount(nprims, theMaxElements))
        return false;
    if (!getDict(gdp.pointAttribs(), "point") || !getDict(gdp.vertexAttribs(), "vertex") ||
        !getDict(gdp.primitiveAttribs(), "primitive") || !getDict(gdp.attribs(), "detail"))
        return false;
    if (!expect("detail") || !getValues(gdp.attribs(), gdp.getDetailAttribData()))
        return false;

    // What the rest of a valid detail holds at the least: the points, a
    // header per primitive, two group counts and the end mark.
    const ValuePlan ptplan(gdp.pointAttribs());
    const ValuePlan primplan(gdp.primitiveAttribs());
    const ValuePlan vtxplan(gdp.vertexAttribs());
    const int64 ptwire = 16 + int64(ptplan.myBytes);
    const int64 primwire = 12 + int64(primplan.myBytes);
    const int64 vtxwire = 4 + int64(vtxplan.myBytes);
    if (myBinary)
        mustFollow(int64(npts) * ptwire + int64(nprims) * primwire + 12);
    // Lists grow as the data arrives; the reservation is capped so that a
    // false count costs little (address space, mostly never touched).
    gdp.reserveElements(std::min(npts, theMaxReserve), std::min(nprims, theMaxReserve));

    if (!expect("points") || !getPoints(gdp, npts, ptplan))
        return false;

    if (!expect("primitives"))
        return false;
    for (int32 i = 0; i < nprims; ++i)
    {
        int32 type, flags, nv;
        if (myBinary)
        {
            if (!need(12))
                return false;
            const char *h = myIn.data() + myInPos;
            myInPos += 12;
            type = int32(loadBE(h));
            flags = int32(loadBE(h + 4));
            nv = int32(loadBE(h + 8));
            if (flags < 0 || flags > 3 || nv < 0 || nv > theMaxElements)
                return fail();
            mustFollow(primwire - 12 + int64(nv) * vtxwire + int64(nprims - i - 1) * primwire +
                       12);
        }
        else if (!getInt(type) || !getCount(flags, 3) || !getCount(nv, theMaxElements))
            return false;
        GEO_Primitive *prim = getPrimitive(gdp, type, flags, nv, primplan);
        if (!prim || !getVertices(gdp, *prim, nv, vtxplan))
            return fail();
        if (isHull(unsigned(type)) && prim->getVertexCount() != nv)
            return fail();
    }

    if (!getGroups(gdp.pointGroups(), "pointgroups", npts) ||
        !getGroups(gdp.primitiveGroups(), "primitivegroups", nprims) || !expect("end"))
        return false;
    if (myBinary)
    {
        int32 mark;
        return getInt(mark) && (mark == theEndMark || fail());
    }
    if (myIS->peek() == '\r')
        myIS->getc();
    if (myIS->peek() == '\n')
        myIS->getc();
    return myOK;
}

bool
GU_GeometryIO::load(GU_Detail &gdp, UT_IStream &is)
{
    GU_GeometryIO io(nullptr, &is, false);
    std::string magic, version, mode;
    bool ok = io.token(magic, 32) && magic == theMagic && io.token(version, 16) &&
              (version == "1" || version == "2") && io.token(mode, 16);
    if (ok && mode == "binary")
    {
        ok = is.getc() == '\n';
        io.myBinary = true;
    }
    else if (mode != "ascii")
        ok = false;

    // Loaded aside and swapped in: a failure leaves the detail as it was.
    GU_Detail tmp;
    ok = ok && io.getDetail(tmp);
    if (!ok)
    {
        const char *label = is.getLabel();
        std::string msg = label && *label ? label : "geometry stream";
        // Where the reading stopped (binary input is read ahead).
        const int64 at = is.tellg() - int64(io.myInEnd - io.myInPos);
        msg += " (bad or truncated geometry data";
        if (at >= 0)
            msg += " near byte " + std::to_string(at);
        msg += ")";
        UTaddError("Common", UT_CE_FILE_READ, msg.c_str());
        return false;
    }
    gdp.swapDetail(tmp);
    return true;
}
