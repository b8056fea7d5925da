/*
 * Enlists creators with SIM_Engine and, while one runs its callback, keeps it in a static pointer
 * that addDataFactory reads.
 */
#include "SIM_DataFactoryCreator.h"

#include "SIM_DataFactory.h"
#include "SIM_Engine.h"
#include "UT_DSO.h"

SIM_DataFactoryCreator *SIM_DataFactoryCreator::theCreatingFactory = nullptr;

SIM_DataFactoryCreator::SIM_DataFactoryCreator(SIM_CreateDataFactoryFunc func)
    : myFunc(func), mySource(UT_String::ALWAYS_DEEP, UT_DSO::getRunningFile())
{
    SIM_Engine::addDataFactoryCreator(this);
}

SIM_DataFactoryCreator::~SIM_DataFactoryCreator()
{
    SIM_Engine::removeDataFactoryCreator(this);
}

void
SIM_DataFactoryCreator::createDataFactory(SIM_Engine *engine)
{
    // Restored afterwards, so a creator run inside another's callback leaves the outer one
    // current.
    SIM_DataFactoryCreator *prev = theCreatingFactory;
    theCreatingFactory = this;
    if (myFunc)
        myFunc(engine);
    theCreatingFactory = prev;
}

void
SIM_DataFactoryCreator::addDataFactory(SIM_Engine *engine, SIM_DataFactory *factory)
{
    if (!factory)
        return;
    // Outside createDataFactory the pointer is null, and the factory's getSource then gives "".
    factory->setSourceCreator(theCreatingFactory);
    engine->addDataFactory(factory);
}
