#ifndef SIM_DATAFACTORY_H
#define SIM_DATAFACTORY_H

// Makes and destroys the data items of one type for one engine, entering
// them into (and removing them from) the engine's live-data table.

#include "UT_String.h"

class SIM_Data;
class SIM_DataFactory;
class SIM_DataFactoryCreator;
class SIM_DopDescription;
class SIM_Engine;
class UT_Guid;

// Makes a new item of the factory's type, and frees one.
typedef SIM_Data *(*SIM_DataNewFunc)(const SIM_DataFactory *factory);
typedef void (*SIM_DataDeleteFunc)(SIM_Data *data);

class SIM_DataFactory
{
public:
    // A factory of the type name and label that makes and destroys items through the two
    // functions, with their description (kept by pointer) for the engine.
    SIM_DataFactory(const char *datatype, const char *description, SIM_DataNewFunc newfunc,
                    SIM_DataDeleteFunc deletefunc, const SIM_DopDescription *dopdescription,
                    const SIM_Engine *engine);
    virtual ~SIM_DataFactory();

    // Not copyable.
    SIM_DataFactory(const SIM_DataFactory &) = delete;
    SIM_DataFactory &operator=(const SIM_DataFactory &) = delete;

    // The engine, the type name and the label.
    const SIM_Engine &getEngine() const { return *myEngine; }
    const UT_String &getDataType() const { return myDataType; }
    const UT_String &getDescription() const { return myDescription; }
    // The path of the creator that registered the factory, or "".
    const char *getSource() const;

    // A new initialised item registered with the engine (count 0), or
    // null.  The second form gives the item the id (used when loading).
    virtual SIM_Data *newData() const;
    SIM_Data *newData(const UT_Guid &id) const;
    // Unregisters the item and destroys it; nothing without a delete
    // callback.
    virtual void deleteData(SIM_Data *data) const;
    // The type's description (null when none).
    virtual const SIM_DopDescription *getDopDescription() const { return myDopDescription; }

    // Records the creator that registered the factory.
    void setSourceCreator(const SIM_DataFactoryCreator *creator) { mySource = creator; }

private:
    friend class SIM_Engine;

    SIM_Data *makeData(const UT_Guid *id) const;

    UT_String myDataType;
    UT_String myDescription;
    SIM_DataNewFunc myNewFunc;
    SIM_DataDeleteFunc myDeleteFunc;
    const SIM_DopDescription *myDopDescription;
    const SIM_Engine *myEngine;
    const SIM_DataFactoryCreator *mySource;
    // Whether its items are root data: -1 until the engine asks.
    mutable signed char myMakesRootData = -1;
};

#endif
