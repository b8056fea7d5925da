/*
 * Carries the work IGES entities share: directory entries, parameter text, links to other
 * entities, matrix, colour and level groups. On reading, readDirectoryEntry fills the fields, and
 * finishParameters closes the parameter data and marks the entity valid. Links are directory-entry
 * numbers, resolved through the owning IGES_File when needed. On writing, writeDirectoryEntry
 * builds the parameter text first, because the entry states its line count, and writeParmLines
 * prints that text afterwards.
 */
#include "IGES_Entity.h"

#include "IGES_EntityColor.h"
#include "IGES_EntityMatrix.h"
#include "IGES_EntityProperty.h"
#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GB_Group.h"
#include "GEO_Detail.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_Color.h"

#include <cstdio>

IGES_Entity::IGES_Entity(IGES_File *file)
    : myDENumber(0), myTypeNum(0), myParmDataPtr(0), myStructure(0), myLineFontPattern(0),
      myLevel(0), myView(0), myXFormMatrix(0), myLabelDispAssoc(0), myBlankStatus(0),
      myDependencyStatus(0), myEntityUseStatus(0), myHierarchyStatus(0), myLineWeight(0),
      myColor(0), myParmLineCount(0), myForm(0), myReserved1(0), myReserved2(0), mySubscript(0),
      myParmText(nullptr), myFile(file), myPrimitive(nullptr), myValid(0), myColorEntity(nullptr)
{
}

// The parameter text is the one object deleted here; the file, the primitive and linked entities
// are only pointed to.
IGES_Entity::~IGES_Entity()
{
    delete myParmText;
}

// Returns success without calling setValid, so an entity with no reader of its own stays invalid.
int
IGES_Entity::readParameters(IGES_InText &)
{
    return 0;
}

int
IGES_Entity::buildGeometry(GU_Detail *)
{
    return -1;
}

void
IGES_Entity::applyColor(GU_Detail *)
{
}

void
IGES_Entity::writeParameters()
{
    std::fprintf(stderr, "Writing parms for invalid entity.\n");
}

// A second call before endBuild returns false, which stops a cycle of references from recursing.
// Whoever got true has to call endBuild, or later builds are refused.
bool
IGES_Entity::beginBuild()
{
    if (myBuilding)
        return false;
    myBuilding = true;
    return true;
}

// Reads two lines of fixed-width fields, so the order of the reads is the format. The first holds
// eight fields of 8 and four of 2, 72 columns; the second holds nine fields of 8, again 72.
int
IGES_Entity::readDirectoryEntry(IGES_InText &in)
{
    myDENumber = in.getFirstSequence();
    int *line1[] = {&myTypeNum, &myParmDataPtr, &myStructure, &myLineFontPattern,
                    &myLevel,   &myView,        &myXFormMatrix, &myLabelDispAssoc};
    for (int *f : line1)
        in.readInt(*f, 0, 8);
    in.readInt(myBlankStatus, 0, 2);
    in.readInt(myDependencyStatus, 0, 2);
    in.readInt(myEntityUseStatus, 0, 2);
    in.readInt(myHierarchyStatus, 0, 2);
    // The second line repeats the type number. A mismatch means the two lines do not form one
    // entry, and the remaining fields stay unread.
    int type2 = 0;
    in.readInt(type2, 0, 8);
    if (type2 != myTypeNum)
        return -1;
    int *line2[] = {&myLineWeight, &myColor,       &myParmLineCount,
                    &myForm,       &myReserved1,   &myReserved2};
    for (int *f : line2)
        in.readInt(*f, 0, 8);
    in.readString(myLabel, "", 8);
    in.readInt(mySubscript, 0, 8);
    return in.hasFailed() ? -1 : 0;
}

// Copies the directory fields and shares the primitive pointer. The owning file, parameter text,
// validity, colour entity and property lists stay those of this entity.
void
IGES_Entity::copyDirectoryEntry(const IGES_Entity &o)
{
    myDENumber = o.myDENumber;
    myTypeNum = o.myTypeNum;
    myParmDataPtr = o.myParmDataPtr;
    myStructure = o.myStructure;
    myLineFontPattern = o.myLineFontPattern;
    myLevel = o.myLevel;
    myView = o.myView;
    myXFormMatrix = o.myXFormMatrix;
    myLabelDispAssoc = o.myLabelDispAssoc;
    myBlankStatus = o.myBlankStatus;
    myDependencyStatus = o.myDependencyStatus;
    myEntityUseStatus = o.myEntityUseStatus;
    myHierarchyStatus = o.myHierarchyStatus;
    myLineWeight = o.myLineWeight;
    myColor = o.myColor;
    myParmLineCount = o.myParmLineCount;
    myForm = o.myForm;
    myReserved1 = o.myReserved1;
    myReserved2 = o.myReserved2;
    myLabel.harden(o.myLabel.nonNullBuffer());
    mySubscript = o.mySubscript;
    myPrimitive = o.myPrimitive;
}

// Replaces any earlier text. myDENumber goes into the new text, so it must be set before this
// call.
void
IGES_Entity::createParmText(int first_parm_line)
{
    delete myParmText;
    myParmText = new IGES_ParmOutText(first_parm_line, myDENumber);
}

// p is the number of the first parameter line. With p = 5 and three lines written, the entry
// carries pointer 5 and count 3; with no lines the pointer is 0. When p is not positive no text is
// built and the old count stays.
int
IGES_Entity::writeDirectoryEntry(IGES_OutText &out, int p)
{
    if (p > 0)
    {
        // writeParameters needs the text to exist, and the count is right only once it has run.
        createParmText(p);
        writeParameters();
        myParmLineCount = myParmText->getNumLines();
    }
    myParmDataPtr = myParmLineCount > 0 ? p : 0;
    const int line1[] = {myTypeNum, myParmDataPtr, myStructure, myLineFontPattern,
                         myLevel,   myView,        myXFormMatrix, myLabelDispAssoc};
    for (int f : line1)
        out.writeInt8(f);
    out.writeStatus(myBlankStatus, myDependencyStatus, myEntityUseStatus, myHierarchyStatus);
    out.writeInt8(myTypeNum);
    out.writeInt8(myLineWeight);
    // A negative colour is a link: a colour entity at directory entry 7 is written as -7.
    // applyOwnColor undoes the sign on reading.
    out.writeInt8(myColorEntity ? -myColorEntity->getDENumber() : myColor);
    out.writeInt8(myParmLineCount);
    out.writeInt8(myForm);
    out.writeBlank8();
    out.writeBlank8();
    if (myLabel.isstring())
        out.writeText(myLabel.buffer());
    else
        out.writeInt8(0);
    out.writeInt8(mySubscript);
    return out.flushLine();
}

void
IGES_Entity::writeParmLines(FILE *os)
{
    if (!myParmText)
        return;
    for (int i = 0; i < myParmText->getNumLines(); ++i)
    {
        std::fputs(myParmText->getLine(i).c_str(), os);
        std::fputc('\n', os);
    }
}

// Two groups follow each other, each a count and then that many entry numbers: associativities,
// then properties. So 0, 2, 15, 17 means no associativities and properties at 15 and 17. A count
// that fails the check is taken as 0, and numbers that lead to no entity are dropped.
void
IGES_Entity::readTrailingPointers(IGES_InText &in)
{
    int n = 0;
    if (in.readInt(n, 0) < 0 || !in.checkCount(n))
        n = 0;
    for (int i = 0; i < n; ++i)
    {
        int de = -1;
        in.readInt(de, -1);
        if (IGES_Entity *e = myFile ? myFile->getEntity(de) : nullptr)
            myAssociativities.push_back(e);
    }
    n = 0;
    if (in.readInt(n, 0) < 0 || !in.checkCount(n))
        n = 0;
    for (int i = 0; i < n; ++i)
    {
        int de = -1;
        in.readInt(de, -1);
        IGES_Entity *e = myFile ? myFile->getEntity(de) : nullptr;
        // The isProperty test is what makes the downcast below valid; other entities in this group
        // are skipped.
        if (e && e->isProperty())
        {
            IGES_EntityProperty *p = static_cast<IGES_EntityProperty *>(e);
            myProperties.push_back(p);
            p->myReferenced = true;
        }
    }
}

int
IGES_Entity::finishParameters(IGES_InText &in, bool pointers)
{
    if (pointers && !in.recordEnded())
        readTrailingPointers(in);
    // Tested after the trailing pointers, so a failure there also keeps the entity from being
    // marked valid.
    if (in.hasFailed())
        return -1;
    setValid(true);
    return 0;
}

// Appends to the list without clearing it and without looking the entities up. False means the
// count was refused and the list is untouched.
bool
IGES_Entity::readPointerList(IGES_InText &in, int n, std::vector<int> &list)
{
    if (!in.checkCount(n))
        return false;
    for (int i = 0; i < n; ++i)
    {
        int de = -1;
        in.readInt(de, -1);
        list.push_back(de);
    }
    return true;
}

UT_Vector4
IGES_Entity::transformPoint(const UT_Vector3 &q) const
{
    // The fourth component is 1 so that the translation part of the matrix takes effect.
    UT_Vector4 p(q.x(), q.y(), q.z(), 1);
    if (const UT_Matrix4 *xf = getMatrix())
        p = rowVecMult(p, *xf);
    return p;
}

// Zero means no colour, a negative c takes r, g, b, and 1 to 8 go through theIndex: c = 2 reads
// theIndex[1], which is 3. Anything above 8 leaves the primitive as it is.
void
IGES_Entity::colorPrimitive(GU_Detail *gdp, int c, fpreal32 r, fpreal32 g, fpreal32 b)
{
    if (c == 0 || !myPrimitive || !gdp)
        return;
    static const int theIndex[8] = {0, 3, 2, 1, 6, 5, 4, 7};
    UT_Color col;
    if (c < 0)
        col.setRGB(r, g, b);
    else if (c <= 8)
        col = UT_Color::getConstantColor(theIndex[c - 1]);
    else
        return;
    // The colour attribute is added the first time a primitive needs it; the data pointer is
    // fetched only after that.
    int off = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    if (off < 0)
        off = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    if (off < 0)
        return;
    float *rgb = myPrimitive->castAttribData<float>(off);
    col.getRGB(&rgb[0], &rgb[1], &rgb[2]);
}

void
IGES_Entity::applyOwnColor(GU_Detail *gdp)
{
    if (!myFile || myFile->getIgnoreColors() || myColor == 0)
        return;
    fpreal32 r = 1, g = 1, b = 1;
    // A value of -7 names directory entry 7. The type check must come before the cast, since any
    // entity may sit at that number.
    if (myColor < 0)
    {
        IGES_Entity *e = myFile->getEntity(-myColor);
        // Only a colour definition gives a colour.
        if (!e || e->getTypeNum() != 314)
            return;
        static_cast<IGES_EntityColor *>(e)->getRGB(r, g, b);
    }
    colorPrimitive(gdp, myColor, r, g, b);
}

// Level 5 maps to the group iges_level_5. Without create, a missing group gives null.
GB_Group *
findLevelGroup(GU_Detail *gdp, int level, bool create)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s%d", "iges_level_", level);
    GB_Group *g = gdp->primitiveGroups().find(name);
    if (!g && create)
        g = gdp->primitiveGroups().newGroup(name, 0);
    return g;
}

// Level 0 counts as a level and gets its own group; a negative one is refused.
int
IGES_Entity::addToLevelGroup(GU_Detail *gdp)
{
    if (myLevel < 0 || !myPrimitive)
        return -1;
    if (GB_Group *g = findLevelGroup(gdp, myLevel, true))
        g->add(myPrimitive);
    return 0;
}

int
IGES_Entity::applyProperties(GU_Detail *gdp)
{
    // Tested before the primitive, so an entity without properties succeeds even when nothing was
    // built.
    if (myProperties.empty())
        return 0;
    if (!myPrimitive)
        return -1;
    for (IGES_EntityProperty *p : myProperties)
        p->applyToPrimitive(gdp, myPrimitive);
    return 0;
}

// Null means no transformation, and transformPoint then returns the point unchanged. Type 124 is
// the transformation matrix entity, which the cast relies on.
const UT_Matrix4 *
IGES_Entity::getMatrix() const
{
    if (myXFormMatrix < 1 || !myFile)
        return nullptr;
    IGES_Entity *e = myFile->getEntity(myXFormMatrix);
    if (!e || e->getTypeNum() != 124)
        return nullptr;
    return static_cast<IGES_EntityMatrix *>(e)->getMatrixData();
}

// Fits the text to the 8-column label field, right-aligned: "ABC" gets five leading blanks, longer
// text keeps its first 8 characters, and null gives 8 blanks.
void
IGES_Entity::setLabel(const char *text)
{
    std::string s(text ? text : "");
    if (s.size() > 8)
        s.resize(8);
    s.insert(0, 8 - s.size(), ' ');
    myLabel.harden(s.c_str());
}

// Prints to standard error, one field a line, with the label and subscript after the table because
// the label is not an int.
void
IGES_Entity::dumpDirectoryEntry() const
{
    const struct
    {
        const char *name;
        int value;
    } f[] = {{" myTypeNum ", myTypeNum},
             {" myParmDataPtr ", myParmDataPtr},
             {" myStructure ", myStructure},
             {" myLineFontPattern ", myLineFontPattern},
             {" myLevel ", myLevel},
             {" myView ", myView},
             {" myXFormMatrix ", myXFormMatrix},
             {" myLabelDispAssoc ", myLabelDispAssoc},
             {" myBlankStatus ", myBlankStatus},
             {" myDependencyStatus ", myDependencyStatus},
             {" myEntityUseStatus ", myEntityUseStatus},
             {" myHierarchyStatus ", myHierarchyStatus},
             {" myLineWeight ", myLineWeight},
             {" myColor ", myColor},
             {" myParmLineCount ", myParmLineCount},
             {" myForm ", myForm},
             {" myReserved1 ", myReserved1},
             {" myReserved2 ", myReserved2}};
    for (const auto &x : f)
        std::fprintf(stderr, "%s%d\n", x.name, x.value);
    std::fprintf(stderr, " myLabel %s\n", myLabel.nonNullBuffer());
    std::fprintf(stderr, " mySubscript %d\n", mySubscript);
}
