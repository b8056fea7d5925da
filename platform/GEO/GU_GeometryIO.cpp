// The Corvane geometry format.
//
// A saved detail starts with one text line, "CorvaneGeometry 1 ascii" or
// "CorvaneGeometry 1 binary", and then holds, in order:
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
//                 and per vertex: <point number or -1> <vertex attribute values>
//   pointgroups <n>       then per group:
//   primitivegroups <n>     <name> <internal 0|1> <member count> <members...>
//   end
//
// An attribute declaration is <name> <type> <size in bytes> <type info>
// <default value>, and for index attributes (type 4) also <string count>
// <strings...>.  Type ids and codes are those of GEO_PrimTypeCompat.h and
// GB_AttribType.h; flags bit 0 marks a closed polygon.  A value of an
// attribute is, by its type: float and vector, size / 4 floats; int and
// index, size / 4 ints (an index outside the string table means no string);
// any other type, or a size that is not a multiple of 4, size raw bytes.
// Group members are increasing element numbers.
//
// Text form: the words above appear as written, every item is a token
// separated by white space; floats are written with 9 significant digits
// (exact for 32 bits), strings in double quotes with \\, \" and \xHH
// escapes, raw bytes as one token of 2 hex digits per byte.
// Binary form: the words are left out; every number is a big-endian 32-bit
// int or float, a string is its int length followed by its bytes, raw bytes
// are written as they are, and the end word is the int 0x43454E44.
//
// Limits checked on load: at most 2^30 points, primitives and vertices per
// primitive; 256 attributes per class, 4096 bytes per attribute and 65536
// bytes per element record; strings of at most 65536 bytes; 2^20 strings per
// index attribute; 4096 groups per class.  Elements are allocated only as
// their data is read, so a count larger than the data fails at the end of
// the input.

#include "GU_GeometryIO.h"

#include "GB_Attribute.h"
#include "GB_AttributeDict.h"
#include "GB_Group.h"
#include "GB_GroupList.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimParticle.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_OStream.h"
#include "UT_Vector4.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

namespace
{
const char theMagic[] = "CorvaneGeometry";
const int32 theVersion = 1;
const int32 theEndMark = 0x43454E44;

const int32 theMaxElements = 1 << 30;
const int32 theMaxAttribs = 256;
const int32 theMaxAttribSize = 4096;
const int32 theMaxRecord = 65536;
const int32 theMaxString = 65536;
const int32 theMaxStrings = 1 << 20;
const int32 theMaxGroups = 4096;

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
} // namespace

GU_GeometryIO::GU_GeometryIO(std::ostream *os, UT_IStream *is, bool binary)
    : myOS(os), myIS(is), myBinary(binary), myOK(true), myLineStart(true)
{
}

// ---- writing ----------------------------------------------------------------

void
GU_GeometryIO::tag(const char *word)
{
    if (myBinary)
        return;
    if (!myLineStart)
        *myOS << ' ';
    *myOS << word;
    myLineStart = false;
}

void
GU_GeometryIO::newline()
{
    if (myBinary)
        return;
    *myOS << '\n';
    myLineStart = true;
}

void
GU_GeometryIO::putInt(int32 v)
{
    if (myBinary)
    {
        const int iv = v;
        UTwrite(*myOS, &iv, 1);
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", int(v));
    tag(buf);
}

void
GU_GeometryIO::putFloat(fpreal32 v)
{
    if (myBinary)
    {
        const float fv = v;
        UTwrite(*myOS, &fv, 1);
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.9g", double(v));
    tag(buf);
}

void
GU_GeometryIO::putString(const std::string &s)
{
    if (myBinary)
    {
        putInt(int32(s.size()));
        UTwrite(*myOS, s.data(), int64(s.size()));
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
            UTwrite(*myOS, data, size);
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
GU_GeometryIO::putDetail(const GEO_Detail &gdp)
{
    *myOS << theMagic << ' ' << theVersion << (myBinary ? " binary\n" : " ascii\n");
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

    tag("points");
    newline();
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        for (int c = 0; c < 4; ++c)
            putFloat(pt->getPos()(c));
        putValues(gdp.pointAttribs(), pt->getAttribData());
        newline();
    }

    tag("primitives");
    newline();
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        const GEO_Face *face = dynamic_cast<const GEO_Face *>(prim);
        putInt(int32(prim->getPrimitiveId()));
        putInt(face && face->isClosed() ? 1 : 0);
        putInt(prim->getVertexCount());
        putValues(gdp.primitiveAttribs(), prim->getAttribData());
        for (int v = 0; v < prim->getVertexCount(); ++v)
        {
            const GEO_Vertex &vtx = prim->getVertex(v);
            putInt(vtx.getPt() ? vtx.getPt()->getNum() : -1);
            putValues(gdp.vertexAttribs(), vtx.getAttribData());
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
        int iv = 0;
        if (myIS->bread(&iv, 1) != 1)
            return fail();
        v = iv;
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
        float fv = 0;
        if (myIS->bread(&fv, 1) != 1)
            return fail();
        v = fv;
        return true;
    }
    std::string tok;
    if (!token(tok, 64))
        return false;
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
        if (!getCount(n, theMaxString))
            return false;
        s.resize(size_t(n));
        return n == 0 || myIS->bread(&s[0], n) == n || fail();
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
    if (kind == BYTES)
    {
        if (myBinary)
            return myOK && (myIS->bread(data, size) == size || fail());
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
GU_GeometryIO::getDetail(GU_Detail &gdp)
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

    if (!expect("points"))
        return false;
    for (int32 i = 0; i < npts; ++i)
    {
        fpreal32 p[4];
        for (fpreal32 &c : p)
            if (!getFloat(c))
                return false;
        GEO_Point *pt = gdp.insertPoint();
        pt->setPos(p[0], p[1], p[2], p[3]);
        if (!getValues(gdp.pointAttribs(), pt->getAttribData()))
            return false;
    }

    if (!expect("primitives"))
        return false;
    for (int32 i = 0; i < nprims; ++i)
    {
        int32 type, flags, nv;
        if (!getInt(type) || !getCount(flags, 1) || !getCount(nv, theMaxElements))
            return false;
        GEO_Primitive *prim = nullptr;
        GEO_Face *face = nullptr;
        GEO_PrimParticle *part = nullptr;
        if (type == GEOPRIMPOLY)
        {
            face = GU_PrimPoly::build(&gdp, 0, flags ? 0 : 1, 0);
            prim = face;
        }
        else if (type == GEOPRIMPART && flags == 0)
        {
            part = dynamic_cast<GEO_PrimParticle *>(gdp.appendPrimitive(GEOPRIMPART));
            prim = part;
        }
        if (!prim)
            return fail();
        if (!getValues(gdp.primitiveAttribs(), prim->getAttribData()))
            return false;
        for (int32 v = 0; v < nv; ++v)
        {
            int32 num;
            if (!getInt(num))
                return false;
            if (num < -1 || num >= npts)
                return fail();
            GEO_Point *pt = num >= 0 ? gdp.points()(num) : nullptr;
            if (face)
                face->appendVertex(pt);
            else
                part->appendParticle(pt);
            GEO_Vertex &vtx = prim->getVertex(prim->getVertexCount() - 1);
            if (!getValues(gdp.vertexAttribs(), vtx.getAttribData()))
                return false;
        }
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
              version == "1" && io.token(mode, 16);
    if (ok && mode == "binary")
    {
        ok = is.getc() == '\n';
        io.myBinary = true;
    }
    else if (mode != "ascii")
        ok = false;

    GU_Detail tmp;
    ok = ok && io.getDetail(tmp);
    if (!ok)
    {
        const char *label = is.getLabel();
        UTaddError("Common", UT_CE_FILE_READ, label && *label ? label : "geometry stream");
        return false;
    }
    gdp.duplicate(tmp);
    return true;
}
