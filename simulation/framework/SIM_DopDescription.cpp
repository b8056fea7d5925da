#include "SIM_DopDescription.h"

SIM_DopDescription::SIM_DopDescription(bool createdop, const char *dopname,
                                       const char *dopenglish, const char *dataname,
                                       const char *datatypename, const PRM_Template *templates)
    : myCreateDop(createdop), myDopName(dopname, 1), myDopEnglish(dopenglish, 1),
      myDataName(dataname, 1), myDataTypeName(datatypename, 1), myTemplates(templates),
      myGuideTemplates(nullptr), myObsoleteTemplates(nullptr), myDefaultShareData(0),
      myDefaultUniqueDataName(0)
{
}

SIM_DopDescription::~SIM_DopDescription() {}
