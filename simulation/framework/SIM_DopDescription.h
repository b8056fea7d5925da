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
    // The description of a data type: whether an operator is made for it, the operator's name
    // and label, the default data name, the type name and the parameter templates (kept by
    // pointer: static tables).
    SIM_DopDescription(bool createdop, const char *dopname, const char *dopenglish,
                       const char *dataname, const char *datatypename,
                       const PRM_Template *templates);
    ~SIM_DopDescription();

    // Whether an operator is made for the type.
    bool getCreateDop() const { return myCreateDop; }
    // The operator's internal name and its label ("" when unset).
    const char *getDopName() const { return myDopName.nonNullBuffer(); }
    const char *getDopEnglish() const { return myDopEnglish.nonNullBuffer(); }
    // The sub-data name an item of the type gets by default, and the type's name.
    const char *getDataName() const { return myDataName.nonNullBuffer(); }
    const char *getDataTypeName() const { return myDataTypeName.nonNullBuffer(); }
    // The parameter templates, the guide's templates and those of parameters no longer shown
    // (each null when none).
    const PRM_Template *getTemplates() const { return myTemplates; }
    const PRM_Template *getGuideTemplates() const { return myGuideTemplates; }
    const PRM_Template *getObsoleteTemplates() const { return myObsoleteTemplates; }
    // Whether new items share their data by default (0: no).
    int getDefaultShareData() const { return myDefaultShareData; }
    // The defaults of the parameter templates as options, built on first
    // use (from any thread) and kept; null without templates.
    const SIM_Options *getParmDefaults() const;
    // Whether new items get a unique data name by default (0: no).
    int getDefaultUniqueDataName() const { return myDefaultUniqueDataName; }

    // Sets the guide and obsolete templates (kept by pointer) and the two defaults above.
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
