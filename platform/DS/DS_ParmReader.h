#ifndef DS_ParmReader_h
#define DS_ParmReader_h

#include "DS_ParmInfo.h"
#include "DS_SelectorBinding.h"

#include <SYS_Types.h>

#include <memory>
#include <string>
#include <vector>

// Collects an operator's parameters for a dialog script. A subclass reads
// its source (readCode), fills the lists (buildParms) and names the
// operator; the creator writes what the lists hold.
class DS_ParmReader
{
public:
    DS_ParmReader(bool collectGroups, bool keepOrder, bool withHelp);
    virtual ~DS_ParmReader();

    DS_ParmReader(const DS_ParmReader &) = delete;
    DS_ParmReader &operator=(const DS_ParmReader &) = delete;

    virtual const char *getClassName() const { return "DS_ParmReader"; }
    virtual int readCode(const char *path);
    virtual void clearCode();
    virtual int buildParms();
    virtual const char *getOpName() { return ""; }
    virtual const char *getShaderName() { return ""; }
    virtual const char *getOpLabel() { return ""; }
    virtual const char *getHelp() { return ""; }
    virtual const char *getInfo() { return ""; }
    virtual const char *getInputLabel(int) { return ""; }
    virtual const char *getRenderMask() { return ""; }
    // The path of the source the operator came from.
    virtual const char *getSourcePath() { return ""; }
    virtual DS_ParmInfo *getParmInfo(int index);

    int getNumParms() const { return (int)myParms.size(); }
    void appendParm(DS_ParmInfo *parm) { myParms.emplace_back(parm); }
    void clearParms();

    bool collectsGroups() const { return myCollectGroups; }
    bool keepsOrder() const { return myKeepOrder; }
    bool withHelp() const { return myWithHelp; }
    int16 parmsPerGroup = 0;
    std::vector<std::string> groups;
    // Selector bindings (two lists) and handle bindings (two lists).
    std::vector<std::unique_ptr<DS_SelectorBinding>> bindings[4];

private:
    bool myCollectGroups, myKeepOrder, myWithHelp;
    std::vector<std::unique_ptr<DS_ParmInfo>> myParms;
};

#endif
