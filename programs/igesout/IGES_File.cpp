/*
 * Converts between IGES files and a geometry detail by way of a list of entities. Reading takes
 * the sections in file order from one shared line source: the global section yields the
 * delimiters, the directory creates the entities and the parameter records fill them; getDetail
 * then builds the geometry on first request. Writing runs the other way, from primitives to
 * entities to sections, and keeps line counts for the closing section. The file owns myEntities,
 * and the order of that list decides the DE numbers, so both directions depend on it.
 */
#include "IGES_File.h"

#include "IGES_Entity.h"
#include "IGES_EntityBSplineCurve.h"
#include "IGES_EntityBSplineSurface.h"
#include "IGES_EntityColor.h"
#include "IGES_EntityCompositeCurve.h"
#include "IGES_EntityCopiousData.h"
#include "IGES_EntityCurveOnSurface.h"
#include "IGES_EntityGroup.h"
#include "IGES_EntityLevelFuncProperty.h"
#include "IGES_EntityLine.h"
#include "IGES_EntityMatrix.h"
#include "IGES_EntityNameProperty.h"
#include "IGES_EntityProperty.h"
#include "IGES_EntityTrimmedSurf.h"
#include "IGES_InText.h"
#include "IGES_LineSource.h"

#include "GB_Group.h"
#include "GB_PrimitiveGroup.h"
#include "GD_TrimLoop.h"
#include "GU_Detail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

IGES_File::IGES_File(const char *filename) : myFileName(UT_String::ALWAYS_DEEP, filename) {}

IGES_File::~IGES_File()
{
    delete myDetail;
    clearEntities();
    // Trim piece entities point into these loops, so the loops are deleted after the entities.
    for (GD_TrimLoop *l : myTrimLoops)
        delete l;
}

void
IGES_File::clearEntities()
{
    for (IGES_Entity *e : myEntities)
        delete e;
    myEntities.clear();
}

// Bounds how deeply builds may nest when entities build the ones they refer to. Each true result
// must be matched by leaveBuild; a false one leaves the depth unchanged and must not be.
bool
IGES_File::enterBuild()
{
    if (myBuildDepth >= theMaxBuildDepth)
        return false;
    ++myBuildDepth;
    if (myBuildDepth > myDeepestBuild)
        myDeepestBuild = myBuildDepth;
    return true;
}

IGES_Entity *
IGES_File::getEntity(int n) const
{
    // A directory entry takes two lines, so entities are numbered 1, 3, 5 and so on. With three
    // entities, 5 gives index 2 and 6 is refused; an even number such as 4 gives the entity that
    // starts one line earlier, index 1. The 64-bit product keeps the bound from overflowing.
    if (n < 1 || int64(n) >= 2 * int64(myEntities.size()))
        return nullptr;
    return myEntities[size_t((n - 1) / 2)];
}

int
IGES_File::read()
{
    // A set line source means a read is already running on this object, and a nested one is
    // refused.
    if (myLineSource)
        return -1;
    IGES_LineSource src;
    if (!src.open(myFileName.nonNullBuffer()))
    {
        myError = std::string(myFileName.nonNullBuffer()) + ": " + std::strerror(errno);
        return -1;
    }
    myLineSource = &src;
    const int r = readSections();
    // The source lives on this stack frame, so the member must be cleared before returning.
    myLineSource = nullptr;
    return r;
}

int
IGES_File::readText(const char *data, size_t len)
{
    if (myLineSource)
        return -1;
    IGES_LineSource src;
    src.openText(data, len);
    myLineSource = &src;
    const int r = readSections();
    myLineSource = nullptr;
    return r;
}

int
IGES_File::fail(const char *reason, int line)
{
    if (myError.empty())
    {
        myError = myFileName.nonNullBuffer();
        if (line > 0)
            myError += ": line " + std::to_string(line);
        myError += ": ";
        myError += reason;
    }
    return -1;
}

// Returns -1 just for an unreadable directory entry. Faulty parameter records, or a file without
// sections, leave a text in myError while the result is 0, so a caller has to look at both.
int
IGES_File::readSections()
{
    myError.clear();
    mySkippedEntities = 0;
    const int s = readStartSection();
    const int g = readGlobalSection();
    const int d = readDirectorySection();
    int p = 0;
    if (d >= 0)
    {
        p = readParameterSection();
        // This call returns 1 even at the end of the file, so its result is left out of the sum
        // that detects a file without sections.
        readTerminateSection();
    }
    if (d < 0)
        return fail("unreadable directory entry", myLineSource->getLineNumber());
    if (s + g + d + p == 0)
        fail(myLineSource->atEnd() && myLineSource->getLineNumber() == 0
                 ? "empty file, no IGES section"
                 : "no IGES section (no S, G, D or P in column 73)",
             1);
    return 0;
}

int
IGES_File::readStartSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Reading Start Section\n");
    IGES_InText in;
    return in.readSection(*myLineSource, 'S');
}

int
IGES_File::readGlobalSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Reading Global Section\n");
    IGES_InText in;
    const int n = in.readSection(*myLineSource, 'G');
    UT_String s;
    // The first two fields define the delimiters that split everything after them, so they are
    // read and installed before the rest. The separator behind the first field is left unread here
    // and skipped once its character is known. An empty field keeps the delimiter already set.
    in.readString(s, "", -1, false);
    if (s.isstring())
    {
        myParmDelimiter = s(0);
        in.setParmDelimiter(myParmDelimiter);
    }
    in.skipDelimiter();
    in.readString(s);
    if (s.isstring())
    {
        myRecordDelimiter = s(0);
        in.setRecordDelimiter(myRecordDelimiter);
    }
    // The remaining fields are known by position alone, so these reads must stay in this order;
    // writeGlobalSection puts them out in the same one.
    in.readString(mySendProductID);
    in.readString(myGivenFileName);
    in.readString(myNativeSystemID);
    in.readString(myPreprocessorVer);
    in.readInt(myNumIntegerBits, -1);
    in.readInt(mySnglPrecMaxPower, -1);
    in.readInt(mySnglPrecNumSigDigits, -1);
    in.readInt(myDblPrecMaxPower, -1);
    in.readInt(myDblPrecNumSigDigits, -1);
    in.readString(myRecvProductID);
    in.readReal(myScale, 0.0f);
    in.readInt(myUnitsFlag, -1);
    in.readString(myUnitsName);
    in.readInt(myMaxLineWeight, -1);
    in.readReal(myMaxLineWidth, 0.0f);
    in.readString(myExchangeDate);
    in.readReal(myMinResolution, 0.0f);
    in.readReal(myMaxCoordVal, 0.0f);
    in.readString(myAuthor);
    in.readString(myOrganization);
    in.readInt(myIGESVer, -1);
    in.readInt(myDraftingStandard, -1);
    return n;
}

// Makes the object for a directory entry, which the caller owns. Unknown types still get a plain
// IGES_Entity, because getEntity computes an index from the DE number and a missing slot would
// shift all later entities. The text "unrecognized type" is compared by readDirectorySection to
// count skipped entities, so both places must change together.
static IGES_Entity *
makeEntity(IGES_File *file, int type, int form, const char *&desc)
{
    switch (type)
    {
        case 102: desc = "Composite Curve"; return new IGES_EntityCompositeCurve(file);
        case 106: desc = "Copious Data"; return new IGES_EntityCopiousData(file);
        case 110: desc = "Line"; return new IGES_EntityLine(file);
        case 124: desc = "Transformation Matrix"; return new IGES_EntityMatrix(file);
        case 126: desc = "Rational B-Spline Curve"; return new IGES_EntityBSplineCurve(file);
        case 128: desc = "Rational B-Spline Surface"; return new IGES_EntityBSplineSurface(file);
        case 142: desc = "Curve on Surface"; return new IGES_EntityCurveOnSurface(file);
        case 144: desc = "Trimmed Parametric Surface"; return new IGES_EntityTrimmedSurf(file);
        case 314: desc = "Color Definition"; return new IGES_EntityColor(file);
        case 402: desc = "Associativity Instance"; return new IGES_EntityGroup(file);
        // This is the one type whose class depends on the form; other forms get the property that
        // does nothing.
        case 406:
            if (form == 3)
            {
                desc = "Level Function Property";
                return new IGES_EntityLevelFuncProperty(file);
            }
            if (form == 15)
            {
                desc = "Name Property";
                return new IGES_EntityNameProperty(file);
            }
            desc = "unrecognized property form";
            return new IGES_EntityProperty(file);
        default: desc = "unrecognized type"; return new IGES_Entity(file);
    }
}

int
IGES_File::readDirectorySection()
{
    if (myVerbose)
        std::fprintf(stderr, "Reading Directory Entry Section\n");
    IGES_InText in;
    // The class to create depends on type and form, which are known after parsing, so each entry
    // is parsed into this scratch entity and then copied into the real one.
    IGES_Entity scratch(this);
    int lines = 0;
    for (;;)
    {
        in.clear();
        in.readLines(*myLineSource, 2);
        if (in.getNumLines() == 0)
            return lines;
        if (in.getSectionLetter() != 'D')
        {
            // These lines belong to the next section and are handed back for its reader.
            in.pushBackLines(*myLineSource);
            return lines;
        }
        const int r = scratch.readDirectoryEntry(in);
        const char *desc = "";
        IGES_Entity *e = makeEntity(this, scratch.getTypeNum(), scratch.getForm(), desc);
        // A property of an unknown form has a different description and is not counted as skipped.
        if (r >= 0 && std::strcmp(desc, "unrecognized type") == 0)
            ++mySkippedEntities;
        if (r < 0 || myVerbose)
        {
            e->copyDirectoryEntry(scratch);
            reportEntity(e, desc, r < 0);
        }
        // The entity has not joined myEntities yet, so nothing else would delete it.
        if (r < 0)
        {
            delete e;
            return -1;
        }
        e->copyDirectoryEntry(scratch);
        myEntities.push_back(e);
        lines += in.getNumLines();
    }
}

int
IGES_File::readParameterSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Reading Parameter Data Section\n");
    // Parameter data is split with the delimiters found in the global section, which must have
    // been read before.
    IGES_InText in(myParmDelimiter, myRecordDelimiter);
    int total = 0;
    // Marks which entities received a record. Records are matched by their directory pointer, not
    // by position, so they may come in any order.
    std::vector<bool> read(myEntities.size(), false);
    for (size_t i = 0; i < myEntities.size(); ++i)
    {
        in.clear();
        const int n = in.readLines(*myLineSource, -1);
        if (n == 0)
            break;
        if (in.getSectionLetter() != 'P')
        {
            in.pushBackLines(*myLineSource);
            break;
        }
        const int de = in.takeDEPointer();
        if (de < 0)
        {
            fail("parameter record with differing directory pointers",
                 myLineSource->getLineNumber() - n + 1);
            break;
        }
        total += n;
        IGES_Entity *e = getEntity(de);
        // A record that names no entity is skipped.
        if (!e)
        {
            ++mySkippedEntities;
            continue;
        }
        read[size_t((de - 1) / 2)] = true;
        // A record that cannot be parsed is reported and remembered, but the loop goes on, so
        // later entities still get their data.
        if (e->readParameters(in) != 0)
        {
            const int seq = in.getFirstSequence() + in.getLineIndex();
            std::fprintf(stderr,
                         "Error parsing parameters for directory entry %d at or before line P%d\n",
                         e->getDENumber(), seq);
            // Adds the line index inside the record to its first line, so the message points near
            // the value that failed.
            fail(("unreadable parameters of directory entry " + std::to_string(e->getDENumber()))
                     .c_str(),
                 myLineSource->getLineNumber() - n + 1 + in.getLineIndex());
        }
    }
    // One missing record is enough for a message. If the loop above stopped on an error, fail
    // already holds that text and this one is dropped, so the real cause stays visible.
    for (size_t i = 0; i < read.size(); ++i)
        if (!read[i])
        {
            fail(("no parameter data for directory entry " +
                  std::to_string(myEntities[i]->getDENumber()) + " (the file ends early)")
                     .c_str(),
                 myLineSource->getLineNumber() + 1);
            break;
        }
    return total;
}

int
IGES_File::readTerminateSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Reading Terminate Section\n");
    IGES_InText in;
    // The four letter and count pairs are read and discarded; they are not compared with the
    // number of lines read.
    if (in.readLines(*myLineSource, 1) == 1)
        for (int i = 0; i < 4; ++i)
        {
            char c;
            int v;
            in.readChar(c, ' ', 1);
            in.readInt(v, 0, 7);
        }
    return 1;
}

GU_Detail *
IGES_File::getDetail()
{
    if (!myDetail)
        buildDetail();
    return myDetail;
}

void
IGES_File::buildDetail()
{
    delete myDetail;
    myDetail = new GU_Detail;
    myDeleteGroup = myDetail->primitiveGroups().newGroup("__igesdeletegroup__", 0);
    for (IGES_Entity *e : myEntities)
    {
        // An entity may already have been built on behalf of an earlier one, as a trimmed surface
        // asks for its surface, and is then not built again. When nesting is refused, the level
        // group and the properties are still applied.
        if (!e->getPrimitive() && enterBuild())
        {
            e->buildGeometry(myDetail);
            leaveBuild();
        }
        e->addToLevelGroup(myDetail);
        e->applyProperties(myDetail);
    }
    // Runs as a second pass so that each entity has already joined its level group; a property
    // that no entity refers to then reaches the whole level. The cast relies on isProperty being
    // true for IGES_EntityProperty and its subclasses alone.
    for (IGES_Entity *e : myEntities)
        if (e->isProperty() && !static_cast<IGES_EntityProperty *>(e)->myReferenced)
            static_cast<IGES_EntityProperty *>(e)->applyToLevel(myDetail);
    if (myDeleteGroup)
    {
        // A curve marked before its own turn came was built afterwards.
        for (IGES_Entity *e : myEntities)
            if (e->myMarkedForDeletion && e->getPrimitive())
                myDeleteGroup->add(e->getPrimitive());
        // Entities keep pointers to what they built; those that are deleted
        // here are forgotten first.
        for (IGES_Entity *e : myEntities)
            if (e->getPrimitive() && myDeleteGroup->contains(e->getPrimitive()))
                e->setPrimitive(nullptr);
        myDetail->deletePrimitive(*static_cast<GB_PrimitiveGroup *>(myDeleteGroup), 1);
        myDetail->primitiveGroups().destroy(myDeleteGroup);
        // With the pointer cleared, markPrimitiveForDeletion sets its flag but no longer touches
        // the destroyed group.
        myDeleteGroup = nullptr;
    }
}

void
IGES_File::reportEntity(const IGES_Entity *e, const char *desc, bool error) const
{
    std::fprintf(stderr, "%s directory entry %d, type %d form %d (%s)\n",
                 error ? "Error reading" : "Read", e->getDENumber(), e->getTypeNum(), e->getForm(),
                 desc);
}

void
IGES_File::dumpGlobals() const
{
    std::fprintf(stderr, " myParmDelimiter %c\n", myParmDelimiter);
    std::fprintf(stderr, " myRecordDelimiter %c\n", myRecordDelimiter);
    // Each row sets exactly one of the three pointers, and the loop below picks the print format
    // from the first that is not null. A new row must leave the other two null.
    const struct
    {
        const char *label;
        const UT_String *s;
        const int32 *i;
        const fpreal32 *f;
    } f[] = {{" mySendProductID ", &mySendProductID, nullptr, nullptr},
             {" myGivenFileName ", &myGivenFileName, nullptr, nullptr},
             {" myNativeSystemID ", &myNativeSystemID, nullptr, nullptr},
             {" myPreprocessorVer ", &myPreprocessorVer, nullptr, nullptr},
             {" myNumIntegerBits ", nullptr, &myNumIntegerBits, nullptr},
             {" mySnglPrecMaxPower ", nullptr, &mySnglPrecMaxPower, nullptr},
             {" mySnglPrecNumSigDigits ", nullptr, &mySnglPrecNumSigDigits, nullptr},
             {" myDblPrecMaxPower ", nullptr, &myDblPrecMaxPower, nullptr},
             {" myDblPrecNumSigDigits ", nullptr, &myDblPrecNumSigDigits, nullptr},
             {" myRecvProductID ", &myRecvProductID, nullptr, nullptr},
             {" myScale ", nullptr, nullptr, &myScale},
             {" myUnitsFlag ", nullptr, &myUnitsFlag, nullptr},
             {" myUnitsName ", &myUnitsName, nullptr, nullptr},
             {" myMaxLineWeight ", nullptr, &myMaxLineWeight, nullptr},
             {" myMaxLineWidth ", nullptr, nullptr, &myMaxLineWidth},
             {" myExchangeDate ", &myExchangeDate, nullptr, nullptr},
             {" myMinResolution ", nullptr, nullptr, &myMinResolution},
             {" myMaxCoordVal ", nullptr, nullptr, &myMaxCoordVal},
             {" myAuthor ", &myAuthor, nullptr, nullptr},
             {" myOrganization ", &myOrganization, nullptr, nullptr},
             {" myIGESVer ", nullptr, &myIGESVer, nullptr},
             {" myDraftingStandard ", nullptr, &myDraftingStandard, nullptr},
             {" myLastModifiedDate ", &myLastModifiedDate, nullptr, nullptr},
             {" myAppProtocol ", &myAppProtocol, nullptr, nullptr}};
    for (const auto &x : f)
    {
        if (x.s)
            std::fprintf(stderr, "%s%s\n", x.label, x.s->nonNullBuffer());
        else if (x.i)
            std::fprintf(stderr, "%s%d\n", x.label, *x.i);
        else
            std::fprintf(stderr, "%s%g\n", x.label, double(*x.f));
    }
}

// ---- writing ----

#include "IGES_EntityBSplineProfile.h"
#include "IGES_EntityBezierCurve.h"
#include "IGES_EntityBezierProfile.h"
#include "IGES_EntityBezierSurface.h"
#include "IGES_EntityPolyProfile.h"
#include "IGES_EntityTrimPiece.h"
#include "IGES_OutText.h"

#include "GD_TrimPiece.h"
#include "GEO_Curve.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "UT_BoundingBox.h"
#include "UT_Color.h"
#include "UT_Date.h"
#include "UT_FileReplacer.h"

#include <cfloat>
#include <cmath>
#include <ctime>
#include <string>
#include <unistd.h>

namespace
{
// 58 characters: the product, the program's file and the maker's address.
const char *const theStartText = "Corvane IGES file written by igesout, www.corvane.example/";
} // namespace

namespace
{
// The kind of a primitive that IGES output cannot hold, for the message.
std::string
primitiveKind(unsigned id)
{
    // The text is also the key under which skipped primitives are counted, so ids with the same
    // text share one count.
    switch (id)
    {
        case GEOPRIMPOLY: return "polygon";
        case GEOPRIMNURBCURVE: return "NURBS curve";
        case GEOPRIMBEZCURVE: return "Bezier curve";
        case GEOPRIMNURBSURF: return "NURBS surface";
        case GEOPRIMBEZSURF: return "Bezier surface";
        case GEOPRIMFACE4: return "face";
        case GEOPRIMMESH: return "mesh";
        case GEOPRIMCIRCLE: return "circle";
        case GEOPRIMSPHERE: return "sphere";
        case GEOPRIMTUBE: return "tube";
        case GEOPRIMPART: return "particle system";
        case GEOPRIMMETABALL: return "metaball";
        case GEOPRIMMETASQUAD: return "meta superquadric";
        case GEOPRIMVOLUME: return "volume";
        default: break;
    }
    // An id such as 0x40 becomes "type 0x40". Seven characters, eight hex digits and the
    // terminator need 16 bytes, so the buffer is large enough for a 32-bit id.
    char buf[32];
    std::snprintf(buf, sizeof(buf), "type 0x%x", id);
    return buf;
}
} // namespace

int
IGES_File::write(const GU_Detail *gdp)
{
    // A set myOutput means a write is already running on this object.
    if (myOutput || !gdp)
        return -1;
    myError.clear();
    // Written beside the target and renamed over it once complete.
    UT_FileReplacer out;
    // The stream belongs to the replacer; myOutput borrows it and is reset, not closed, before
    // this method returns.
    if (!out.open(myFileName.nonNullBuffer()) || !(myOutput = out.getFile()))
    {
        myError = out.getError();
        return -1;
    }
    mySourceDetail = gdp;
    // Entities from an earlier read or write are dropped, as the list must describe this detail
    // alone when it is numbered.
    clearEntities();
    mySkippedPrimitives.clear();
    buildEntities();
    // Geometry of which nothing can be expressed is refused; an empty
    // detail still makes an empty file.
    if (myEntities.empty() && !mySkippedPrimitives.empty())
    {
        // Both members are cleared on this exit too; a leftover myOutput would make the next write
        // refuse to start.
        myOutput = nullptr;
        mySourceDetail = nullptr;
        out.abandon();
        return fail("no geometry that IGES can hold");
    }
    // The sections must be written in this order: the directory pass assigns the numbers that
    // parameter data refers to, and the terminate section needs the line counts of the four before
    // it.
    myStartLines = writeStartSection();
    myGlobalLines = writeGlobalSection();
    myDirectoryLines = writeDirectorySection();
    myParmLines = writeParameterSection();
    writeTerminateSection();
    myOutput = nullptr;
    mySourceDetail = nullptr;
    if (!out.commit())
    {
        myError = out.getError();
        return -1;
    }
    return 0;
}

int
IGES_File::writeStartSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Writing Start Section\n");
    IGES_OutText out(myOutput, 'S', 1);
    out.appendField(theStartText);
    out.flushLine();
    // The sequence starts at 1 and names the next line, so after three lines it is 4 and the count
    // is 3. The flush has to come first, or a partly filled line would not be counted.
    return out.getSequence() - 1;
}

int
IGES_File::writeGlobalSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Writing Globals Section\n");
    IGES_OutText out(myOutput, 'G', 1);
    char date[64];
    UT_Date::dprintf(date, "%Y%m%d.%H%M%S", long(std::time(nullptr)));
    // Finds the largest absolute coordinate: a box from -7 to 5 gives 7. Values that are not
    // finite are passed over, and a detail without primitives or bounds leaves 0.
    fpreal32 maxc = 0;
    UT_BoundingBox box;
    if (mySourceDetail && mySourceDetail->getNumPrimitives() > 0 && mySourceDetail->getBBox(&box))
    {
        const fpreal32 v[6] = {box.xmin(), box.ymin(), box.zmin(),
                               box.xmax(), box.ymax(), box.zmax()};
        for (fpreal32 x : v)
            if (std::isfinite(x) && std::fabs(x) > maxc)
                maxc = std::fabs(x);
    }
    const char *name = myFileName.nonNullBuffer();
    // The fields are positional and follow the order in which readGlobalSection takes them,
    // beginning with the two delimiters.
    out.writeString(",");
    out.writeString(";");
    out.writeString("Corvane");
    out.writeString(name);
    out.writeString("{unspecified}");
    out.writeString("1.0");
    out.writeInt(32);
    // The largest power of ten a float can hold, 38; the same formula gives 308 for a double
    // below.
    out.writeInt(int(std::floor(std::log(FLT_MAX) / std::log(10.0f))));
    out.writeInt(6);
    out.writeInt(int(std::floor(std::log(DBL_MAX) / std::log(10.0))));
    out.writeInt(15);
    out.writeString(name);
    out.writeReal(1.0f);
    // The units flag and the units name have to agree: 1 goes with inches.
    out.writeInt(1);
    out.writeString("IN");
    out.writeInt(1);
    out.writeReal(1.0f);
    out.writeString(date);
    out.writeReal(1e-5f);
    out.writeReal(maxc);
    out.writeString("{unspecified}");
    out.writeString("{unspecified}");
    out.writeInt(11);
    out.writeInt(0);
    out.writeString(date);
    // The true argument marks this empty field as the last value of the record.
    out.writeString("", true);
    out.flushLine();
    return out.getSequence() - 1;
}

int
IGES_File::writeDirectorySection()
{
    if (myVerbose)
        std::fprintf(stderr, "Writing Directory Entry Section\n");
    IGES_OutText out(myOutput, 'D', 1);
    // Running number of the parameter line where the next entity's data starts. Entities with 2, 3
    // and 1 lines start at 1, 3 and 6.
    int p = 1;
    for (IGES_Entity *e : myEntities)
    {
        // The entity's number is its own first line in this section, so it must be set before the
        // entry is written.
        e->setDENumber(out.getSequence());
        e->writeDirectoryEntry(out, p);
        p += e->getParmLineCount();
    }
    return out.getSequence() - 1;
}

int
IGES_File::writeParameterSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Writing Parameter Data Section\n");
    int n = 0;
    for (IGES_Entity *e : myEntities)
    {
        // Uses the same order as the directory pass, whose start lines were summed from these same
        // counts; another order would make the directory point at the wrong records.
        e->writeParmLines(myOutput);
        n += e->getParmLineCount();
    }
    return n;
}

int
IGES_File::writeTerminateSection()
{
    if (myVerbose)
        std::fprintf(stderr, "Writing Terminate Section\n");
    IGES_OutText out(myOutput, 'T', 1);
    out.writeCounts(myStartLines, myGlobalLines, myDirectoryLines, myParmLines);
    out.flushLine();
    return 1;
}

void
IGES_File::setEntityColor(IGES_Entity *e, fpreal32 r, fpreal32 g, fpreal32 b)
{
    // Maps the index of a constant UT_Color to the IGES color number: index 1, for instance,
    // becomes 4. A color matches when each channel is within 1e-5; any other color gets a
    // definition entity of its own.
    static const int theNumbers[8] = {1, 4, 3, 2, 7, 6, 5, 8};
    for (int k = 0; k < 8; ++k)
    {
        float cr, cg, cb;
        UT_Color::getConstantColor(k).getRGB(&cr, &cg, &cb);
        if (std::fabs(cr - r) <= 1e-5f && std::fabs(cg - g) <= 1e-5f && std::fabs(cb - b) <= 1e-5f)
        {
            e->myColor = theNumbers[k];
            return;
        }
    }
    IGES_EntityColor *c = new IGES_EntityColor(this, r, g, b);
    c->myEntityUseStatus = 2;
    e->myColorEntity = c;
    // The list takes ownership, and as the caller has not added its own entity yet, the color gets
    // the lower DE number.
    myEntities.push_back(c);
}

void
IGES_File::buildEntities()
{
    const GU_Detail *gdp = mySourceDetail;
    // A negative offset means that colors are ignored or the attribute is absent, and no color is
    // set.
    const int coff = myIgnoreColors ? -1 : gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    for (int i = 0; i < gdp->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        IGES_Entity *e = nullptr;
        const GEO_TPSurf *surf = nullptr;
        switch (prim->getPrimitiveId())
        {
            case GEOPRIMPOLY:
                e = new IGES_EntityCopiousData(this, static_cast<const GEO_Face *>(prim));
                break;
            case GEOPRIMNURBCURVE:
                e = new IGES_EntityBSplineCurve(this, static_cast<const GEO_Curve *>(prim));
                break;
            case GEOPRIMBEZCURVE:
                e = new IGES_EntityBezierCurve(this, static_cast<const GEO_Curve *>(prim));
                break;
            case GEOPRIMNURBSURF:
                surf = static_cast<const GEO_TPSurf *>(prim);
                e = new IGES_EntityBSplineSurface(this, surf);
                break;
            case GEOPRIMBEZSURF:
                surf = static_cast<const GEO_TPSurf *>(prim);
                e = new IGES_EntityBezierSurface(this, surf);
                break;
            // The continue belongs to the loop over primitives: the kind is counted and nothing is
            // made for it.
            default: ++mySkippedPrimitives[primitiveKind(prim->getPrimitiveId())]; continue;
        }
        // Checked before a color is assigned, so a rejected primitive leaves no color definition
        // behind in the list.
        if (!e->canWrite())
        {
            delete e;
            ++mySkippedPrimitives["inconsistent " + primitiveKind(prim->getPrimitiveId())];
            continue;
        }
        if (coff >= 0)
        {
            const float *rgb = prim->castAttribData<float>(coff);
            setEntityColor(e, rgb[0], rgb[1], rgb[2]);
        }
        myEntities.push_back(e);
        // Runs after the surface is in the list, because the curves on it and the trimmed surface
        // refer to it and should be numbered later.
        if (surf && surf->hasProfiles())
            buildTrimmedSurface(e);
    }
    // Lists the entities made for each primitive by index. It is filled once the primitives are
    // done, and the groups added below are appended at the end, so the indices stay valid.
    myPrimEntities.clear();
    for (size_t i = 0; i < myEntities.size(); ++i)
        if (myEntities[i]->getPrimitive())
            myPrimEntities[myEntities[i]->getPrimitive()].push_back(int(i));
    for (GB_Group *g = gdp->primitiveGroups().head(); g; g = g->next())
    {
        IGES_EntityGroup *ge = new IGES_EntityGroup(this);
        collectGroupMembers(ge, g);
        ge->setLabel(g->getName());
        // A group whose primitives were all skipped has no members and is not written.
        if (ge->getNumMembers() > 0)
            myEntities.push_back(ge);
        else
            delete ge;
    }
}

void
IGES_File::buildTrimmedSurface(IGES_Entity *se)
{
    const GEO_TPSurf *surf = static_cast<const GEO_TPSurf *>(se->getPrimitive());
    const GEO_Profiles *prof = surf->getProfiles();
    if (!prof)
        return;
    // Every usable profile is written as a curve on the surface, whether or not it takes part in
    // trimming.
    for (int i = 0; i < prof->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *p = prof->primitives()(i);
        if (p->getVertexCount() < 1)
            continue;
        IGES_Entity *pe = nullptr;
        switch (p->getPrimitiveId())
        {
            case GEOPRIMPOLY:
                pe = new IGES_EntityPolyProfile(this, static_cast<const GEO_Face *>(p));
                break;
            case GEOPRIMNURBCURVE:
                pe = new IGES_EntityBSplineProfile(this, static_cast<const GEO_Curve *>(p));
                break;
            case GEOPRIMBEZCURVE:
                pe = new IGES_EntityBezierProfile(this, static_cast<const GEO_Curve *>(p));
                break;
            default: continue;
        }
        if (!pe->canWrite())
        {
            delete pe;
            ++mySkippedPrimitives["inconsistent trim curve"];
            continue;
        }
        // The profile lies in unit parameters, and the surface supplies the mapping to its real
        // domain, so it is set before anything is written.
        static_cast<IGES_EntityCurve *>(pe)->setDomainSurface(surf);
        myEntities.push_back(pe);
        pe->myEntityUseStatus = 5;
        myEntities.push_back(new IGES_EntityCurveOnSurface(this, pe, se));
    }
    // Profiles alone do not trim; without trim regions the plain surface and its curves are all
    // that is written.
    if (!prof->hasTrimRegions())
        return;
    GD_TrimLoop *loops = prof->getTrimLoops(0);
    if (!loops)
        return;
    IGES_EntityTrimmedSurf *ts = new IGES_EntityTrimmedSurf(this, se);
    // Hands the surface to buildTrimLoopCurve, which gives it to each piece as its domain.
    myTrimDomain = surf;
    loops = loops->flatten();
    if (myReverseLoops)
        loops->reverse();
    for (GD_TrimLoop *l = loops; l; l = l->next())
    {
        IGES_EntityCompositeCurve *cc = buildTrimLoopCurve(l);
        if (!cc)
            continue;
        cc->myEntityUseStatus = 5;
        IGES_EntityCurveOnSurface *cos = new IGES_EntityCurveOnSurface(this, cc, se);
        myEntities.push_back(cos);
        // There is one place for an outer loop, and the first loop not flagged as a hole takes it;
        // all others go to the inner list in the order met.
        if (!(l->getFlags() & GD_TrimLoop::HOLE) && !ts->myOuterLoop)
            ts->myOuterLoop = cos;
        else
            ts->addInnerLoop(cos);
    }
    // Added after its loops, so the entities it points to come earlier in the list.
    myEntities.push_back(ts);
    // The trim piece entities read these loops when their parameters are written, so the loops are
    // kept until the destructor deletes them.
    myTrimLoops.push_back(loops);
}

IGES_EntityCompositeCurve *
IGES_File::buildTrimLoopCurve(GD_TrimLoop *loop)
{
    // A loop without pieces yields null, and the caller leaves it out.
    if (!loop->getPieces())
        return nullptr;
    IGES_EntityCompositeCurve *cc = new IGES_EntityCompositeCurve(this);
    for (GD_TrimPiece *p = loop->getPieces(); p; p = p->next())
    {
        IGES_EntityTrimPiece *tp = new IGES_EntityTrimPiece(this, p);
        tp->setDomainSurface(myTrimDomain);
        myEntities.push_back(tp);
        tp->myEntityUseStatus = 5;
        cc->addPiece(tp);
    }
    // The composite follows its pieces in the list, so their DE numbers are lower than its own.
    myEntities.push_back(cc);
    return cc;
}

void
IGES_File::collectGroupMembers(IGES_EntityGroup *ge, const GB_Group *group)
{
    std::vector<int> members;
    group->getMembers(members);
    for (int num : members)
    {
        if (num < 0 || num >= mySourceDetail->getNumPrimitives())
            continue;
        // Skipped primitives are not in the map and drop out of the group, while a primitive with
        // several entities brings in all of them. The lookup needs mySourceDetail, which is set
        // while a write is running.
        const auto it = myPrimEntities.find(mySourceDetail->primitives()(num));
        if (it != myPrimEntities.end())
            for (int i : it->second)
                ge->addMember(myEntities[size_t(i)]);
    }
}
