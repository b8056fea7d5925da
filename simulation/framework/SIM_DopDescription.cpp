/*
 * Stores a node description and builds the options holding its parameter defaults on first
 * request, once for all threads.
 */
#include "SIM_DopDescription.h"

#include "PRM_Template.h"
#include "SIM_Options.h"

#include <mutex>

SIM_DopDescription::SIM_DopDescription(bool createdop, const char *dopname,
                                       const char *dopenglish, const char *dataname,
                                       const char *datatypename, const PRM_Template *templates)
    : myCreateDop(createdop), myDopName(dopname, 1), myDopEnglish(dopenglish, 1),
      myDataName(dataname, 1), myDataTypeName(datatypename, 1), myTemplates(templates),
      myGuideTemplates(nullptr), myObsoleteTemplates(nullptr), myDefaultShareData(0),
      myDefaultUniqueDataName(0), myParmDefaults(nullptr)
{
}

SIM_DopDescription::~SIM_DopDescription()
{
    delete myParmDefaults.load();
}

const SIM_Options *
SIM_DopDescription::getParmDefaults() const
{
    if (!myTemplates)
        return nullptr;
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled options.
    if (SIM_Options *d = myParmDefaults.load(std::memory_order_acquire))
        return d;
    static std::mutex theLock;
    // One lock serves all descriptions. A thread that waited here finds the pointer on the second
    // look and builds nothing.
    std::lock_guard<std::mutex> lock(theLock);
    if (SIM_Options *d = myParmDefaults.load(std::memory_order_relaxed))
        return d;
    SIM_Options *d = new SIM_Options();
    for (const PRM_Template *t = myTemplates; !t->isTerminator(); ++t)
        d->setOptionFromTemplateDefault(*t);
    myParmDefaults.store(d, std::memory_order_release);
    return d;
}
