#ifndef IGES_ENTITY_H
#define IGES_ENTITY_H

#include "SYS_Types.h"
#include "UT_Matrix4.h"
#include "UT_String.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <cstdio>
#include <vector>

class GB_Group;
class GEO_Primitive;
class GU_Detail;
class IGES_EntityProperty;
class IGES_File;
class IGES_InText;
class IGES_OutText;
class IGES_ParmOutText;

// The base of every IGES entity: the directory entry, the links to the
// owning file, to the primitive made from (or exported into) it, and the
// shared reading, colouring and level helpers. A plain IGES_Entity stands
// for every entity type the converter does not handle.
class IGES_Entity
{
public:
    explicit IGES_Entity(IGES_File *file);
    virtual ~IGES_Entity();
    IGES_Entity(const IGES_Entity &) = delete;
    IGES_Entity &operator=(const IGES_Entity &) = delete;

    virtual int readParameters(IGES_InText &in);
    virtual int buildGeometry(GU_Detail *gdp);
    virtual void applyColor(GU_Detail *gdp);
    virtual void writeParameters();
    // Whether the source geometry makes a record that is whole: counts
    // and orders that agree with each other.
    virtual bool canWrite() const { return true; }
    virtual bool isCurve() const { return false; }
    virtual bool isProperty() const { return false; }

    int getDENumber() const { return myDENumber; }
    void setDENumber(int n) { myDENumber = n; }
    int getTypeNum() const { return myTypeNum; }
    int getForm() const { return myForm; }
    int getColor() const { return myColor; }
    int getLevel() const { return myLevel; }
    const char *getLabel() const { return myLabel.nonNullBuffer(); }
    IGES_File *getFile() const { return myFile; }
    GEO_Primitive *getPrimitive() const { return myPrimitive; }
    void setPrimitive(GEO_Primitive *prim) { myPrimitive = prim; }
    bool isValid() const { return myValid != 0; }
    void setValid(bool on) { myValid = on ? 1 : 0; }
    int getParmLineCount() const { return myParmLineCount; }
    const std::vector<IGES_EntityProperty *> &getProperties() const { return myProperties; }

    int readDirectoryEntry(IGES_InText &in);
    void copyDirectoryEntry(const IGES_Entity &other);
    int writeDirectoryEntry(IGES_OutText &out, int first_parm_line);
    void createParmText(int first_parm_line);
    IGES_ParmOutText *getParmText() const { return myParmText; }
    void writeParmLines(FILE *os);

    void readTrailingPointers(IGES_InText &in);
    // The end of every parameter reader: the pointer groups (when asked
    // and the record goes on), then valid unless the text failed.
    int finishParameters(IGES_InText &in, bool pointers = true);
    // n directory-entry numbers into the list, n checked against the text.
    bool readPointerList(IGES_InText &in, int n, std::vector<int> &list);
    // A point through the entity's transformation matrix, if any.
    UT_Vector4 transformPoint(const UT_Vector3 &p) const;
    void colorPrimitive(GU_Detail *gdp, int color, fpreal32 r, fpreal32 g, fpreal32 b);
    int addToLevelGroup(GU_Detail *gdp);
    int applyProperties(GU_Detail *gdp);
    const UT_Matrix4 *getMatrix() const;
    void setLabel(const char *text);
    void dumpDirectoryEntry() const;

    // Guards builds that can reach the entity again through references
    // (composites, groups, surfaces built on demand): true when the
    // entity was free and is now marked as building.
    bool beginBuild();
    void endBuild() { myBuilding = false; }

    // Colour applied the way curves and surfaces do it: the standard
    // colour or the RGB of the colour definition named by myColor.
    void applyOwnColor(GU_Detail *gdp);

    int myDENumber;
    int myTypeNum;
    int myParmDataPtr;
    int myStructure;
    int myLineFontPattern;
    int myLevel;
    int myView;
    int myXFormMatrix;
    int myLabelDispAssoc;
    int myBlankStatus;
    int myDependencyStatus;
    int myEntityUseStatus;
    int myHierarchyStatus;
    int myLineWeight;
    int myColor;
    int myParmLineCount;
    int myForm;
    int myReserved1;
    int myReserved2;
    UT_String myLabel;
    int mySubscript;

protected:
    IGES_ParmOutText *myParmText;
    IGES_File *myFile;
    GEO_Primitive *myPrimitive;
    int myValid;

public:
    IGES_Entity *myColorEntity;

protected:
    std::vector<IGES_Entity *> myAssociativities;
    std::vector<IGES_EntityProperty *> myProperties;
    bool myBuilding = false;

public:
    // Set once a curve on surface used this entity as (part of) its
    // parameter-space or model-space curve: its 3D primitive, whenever it
    // is built, leaves the output.
    bool myMarkedForDeletion = false;
};

GB_Group *findLevelGroup(GU_Detail *gdp, int level, bool create);

#endif
