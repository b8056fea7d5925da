#ifndef IGES_FILE_H
#define IGES_FILE_H

#include "SYS_Types.h"
#include "UT_String.h"

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class GB_Group;
class GD_TrimLoop;
class GEO_Primitive;
class GU_Detail;
class IGES_Entity;
class IGES_EntityCompositeCurve;
class IGES_InText;
class IGES_LineSource;

// One IGES 5.3 file in memory: read from a file into entities that build
// a detail, or filled from a detail and written out.
class IGES_File
{
public:
    explicit IGES_File(const char *filename);
    ~IGES_File();
    IGES_File(const IGES_File &) = delete;
    IGES_File &operator=(const IGES_File &) = delete;

    void setVerbose(bool on) { myVerbose = on; }
    bool getVerbose() const { return myVerbose != 0; }
    void setReverseLoops(bool on) { myReverseLoops = on; }
    bool getReverseLoops() const { return myReverseLoops != 0; }
    void setIgnoreColors(bool on) { myIgnoreColors = on; }
    bool getIgnoreColors() const { return myIgnoreColors != 0; }

    int read();
    // Reads from memory instead of the named file (tests and fuzzing).
    int readText(const char *data, size_t len);
    GU_Detail *getDetail();
    int write(const GU_Detail *gdp);

    // Why read or write failed: "<file>: line <n>: <reason>" or
    // "<file>: <reason>".
    const std::string &getError() const { return myError; }
    // Read: entities of types that build no geometry and parameter records
    // that name no entity.  Write: primitives IGES cannot hold, by kind.
    int getSkippedEntities() const { return mySkippedEntities; }
    const std::map<std::string, int> &getSkippedPrimitives() const { return mySkippedPrimitives; }

    IGES_Entity *getEntity(int de_number) const;
    int getNumEntities() const { return int(myEntities.size()); }
    IGES_Entity *getEntityAt(int i) const { return myEntities[size_t(i)]; }
    GB_Group *getDeleteGroup() const { return myDeleteGroup; }
    const GU_Detail *getSourceDetail() const { return mySourceDetail; }
    void appendEntity(IGES_Entity *e) { myEntities.push_back(e); }

    void dumpGlobals() const;
    void reportEntity(const IGES_Entity *e, const char *description, bool error) const;

    char getParmDelimiter() const { return myParmDelimiter; }
    char getRecordDelimiter() const { return myRecordDelimiter; }

    // Deepest chain of on-demand builds followed before refusing: a
    // damaged file can nest composites arbitrarily.
    static const int theMaxBuildDepth = 256;
    bool enterBuild();
    void leaveBuild() { --myBuildDepth; }
    // The deepest nesting of builds reached so far.
    int getDeepestBuild() const { return myDeepestBuild; }

private:
    int readSections();
    int readStartSection();
    int readGlobalSection();
    int readDirectorySection();
    int readParameterSection();
    int readTerminateSection();
    void buildDetail();

    int writeStartSection();
    int writeGlobalSection();
    int writeDirectorySection();
    int writeParameterSection();
    int writeTerminateSection();
    void buildEntities();
    void setEntityColor(IGES_Entity *e, fpreal32 r, fpreal32 g, fpreal32 b);
    void buildTrimmedSurface(IGES_Entity *surf);
    IGES_EntityCompositeCurve *buildTrimLoopCurve(GD_TrimLoop *loop);
    void collectGroupMembers(class IGES_EntityGroup *ge, const GB_Group *group);
    void clearEntities();

    int fail(const char *reason, int line = 0);

    FILE *myOutput = nullptr;
    UT_String myFileName;
    std::string myError;
    int mySkippedEntities = 0;
    std::map<std::string, int> mySkippedPrimitives;
    IGES_LineSource *myLineSource = nullptr;
    int myVerbose = 0;
    int myReverseLoops = 0;
    int myIgnoreColors = 1;

public:
    char myParmDelimiter = ',';
    char myRecordDelimiter = ';';
    UT_String mySendProductID, myGivenFileName, myNativeSystemID, myPreprocessorVer;
    int32 myNumIntegerBits = 0, mySnglPrecMaxPower = 0, mySnglPrecNumSigDigits = 0,
          myDblPrecMaxPower = 0, myDblPrecNumSigDigits = 0;
    UT_String myRecvProductID;
    fpreal32 myScale = 0;
    int32 myUnitsFlag = 0;
    UT_String myUnitsName;
    int32 myMaxLineWeight = 0;
    fpreal32 myMaxLineWidth = 0;
    UT_String myExchangeDate;
    fpreal32 myMinResolution = 0, myMaxCoordVal = 0;
    UT_String myAuthor, myOrganization;
    int32 myIGESVer = 0, myDraftingStandard = 0;
    UT_String myLastModifiedDate, myAppProtocol;
    int32 myStartLines = 0, myGlobalLines = 0, myDirectoryLines = 0, myParmLines = 0;

private:
    GU_Detail *myDetail = nullptr;
    const GU_Detail *mySourceDetail = nullptr;
    GB_Group *myDeleteGroup = nullptr;
    std::vector<IGES_Entity *> myEntities;
    std::vector<GD_TrimLoop *> myTrimLoops;
    int myBuildDepth = 0;
    int myDeepestBuild = 0;
    const class GEO_TPSurf *myTrimDomain = nullptr;
    // While writing: the table indices of the entities of each primitive.
    std::unordered_map<const GEO_Primitive *, std::vector<int>> myPrimEntities;
};

#endif
