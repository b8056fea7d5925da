#ifndef SIM_DATAFACTORYCREATOR_H
#define SIM_DATAFACTORYCREATOR_H

// The process-wide registration of one data type: every engine built
// while the creator exists asks it to build the type's factory.

#include "UT_String.h"

class SIM_DataFactory;
class SIM_Engine;

// Builds one data type's factory in the engine.
typedef void (*SIM_CreateDataFactoryFunc)(SIM_Engine *engine);

class SIM_DataFactoryCreator
{
public:
    // Registers the type's create callback process-wide until the creator is destroyed.
    explicit SIM_DataFactoryCreator(SIM_CreateDataFactoryFunc func);
    ~SIM_DataFactoryCreator();

    // Not copyable.
    SIM_DataFactoryCreator(const SIM_DataFactoryCreator &) = delete;
    SIM_DataFactoryCreator &operator=(const SIM_DataFactoryCreator &) = delete;

    // The path of the shared object that was loading when it was made.
    const char *getSource() const { return mySource.nonNullBuffer(); }

    // Runs the create callback for the engine.
    void createDataFactory(SIM_Engine *engine);

    // Called by create callbacks: records the running creator as the
    // factory's source and hands the factory to the engine.
    static void addDataFactory(SIM_Engine *engine, SIM_DataFactory *factory);

private:
    SIM_CreateDataFactoryFunc myFunc;
    UT_String mySource;

    static SIM_DataFactoryCreator *theCreatingFactory;
};

#endif
