#ifndef SIM_DOPDESCRIPTION_H
#define SIM_DOPDESCRIPTION_H

// How the host presents a data type as a node: node name and label, the
// default sub-data name, the data type the node makes and its parameter
// templates (borrowed: descriptions and templates are statics).

#include "UT_String.h"

#include <atomic>

class PRM_Template;
class SIM_Options;

class SIM_DopDescription
{
public:
    SIM_DopDescription(bool createdop, const char *dopname, const char *dopenglish,
                       const char *dataname, const char *datatypename,
                       const PRM_Template *templates);
    ~SIM_DopDescription();

    bool getCreateDop() const { return myCreateDop; }
    const char *getDopName() const { return myDopName.nonNullBuffer(); }
    const char *getDopEnglish() const { return myDopEnglish.nonNullBuffer(); }
    const char *getDataName() const { return myDataName.nonNullBuffer(); }
    const char *getDataTypeName() const { return myDataTypeName.nonNullBuffer(); }
    const PRM_Template *getTemplates() const { return myTemplates; }
    const PRM_Template *getGuideTemplates() const { return myGuideTemplates; }
    const PRM_Template *getObsoleteTemplates() const { return myObsoleteTemplates; }
    int getDefaultShareData() const { return myDefaultShareData; }
    // The defaults of the parameter templates as options, built on first
    // use (from any thread) and kept; null without templates.
    const SIM_Options *getParmDefaults() const;
    int getDefaultUniqueDataName() const { return myDefaultUniqueDataName; }

    void setGuideTemplates(const PRM_Template *t) { myGuideTemplates = t; }
    void setObsoleteTemplates(PRM_Template *t) { myObsoleteTemplates = t; }
    void setDefaultShareData(int v) { myDefaultShareData = v; }
    void setDefaultUniqueDataName(int v) { myDefaultUniqueDataName = v; }

private:
    bool myCreateDop;
    UT_String myDopName;
    UT_String myDopEnglish;
    UT_String myDataName;
    UT_String myDataTypeName;
    const PRM_Template *myTemplates;
    const PRM_Template *myGuideTemplates;
    PRM_Template *myObsoleteTemplates;
    int myDefaultShareData;
    int myDefaultUniqueDataName;
    mutable std::atomic<SIM_Options *> myParmDefaults;
};

#endif
