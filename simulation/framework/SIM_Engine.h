#ifndef SIM_ENGINE_H
#define SIM_ENGINE_H

// One simulation: the data-type factories by name, the table of every live
// data item by unique id with its memory accounting, creator information,
// node interests and the host's virtual hooks.

#include "OP_EventType.h"
#include "SIM_Time.h"
#include "UT_ErrorSeverity.h"
#include "UT_HashTable.h"
#include "UT_PtrArray.h"
#include "UT_PtrArraySorted.h"
#include "UT_String.h"
#include "UT_SymbolTable.h"

class OP_Node;
class SIM_Data;
class SIM_DataFactory;
class SIM_DataFactoryCreator;
class SIM_DopDescription;
class SIM_RootData;
class UT_Guid;
class UT_StringArray;

class SIM_Engine
{
public:
    explicit SIM_Engine(OP_Node *owner);
    virtual ~SIM_Engine();

    SIM_Engine(const SIM_Engine &) = delete;
    SIM_Engine &operator=(const SIM_Engine &) = delete;

    // ---- data-type registration ------------------------------------------
    static void addDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static void removeDataFactoryCreator(SIM_DataFactoryCreator *creator);
    static UT_PtrArray<SIM_DataFactoryCreator *> &getCreators();

    // Enters the factory under its type name and takes it over.  A name
    // that is registered already (directly or as an alias) is refused and
    // the refused factory is deleted.
    void addDataFactory(SIM_DataFactory *factory);
    // By type name, else by the type an alias stands for; null when none.
    const SIM_DataFactory *getDataFactory(const char *datatype) const;

    SIM_Data *newData(const char *datatype) const;
    SIM_Data *newData(const char *datatype, const UT_Guid &id) const;
    // Destroys the item through the factory of its type.
    void deleteData(SIM_Data *data) const;
    const char *getDescription(const char *datatype) const;
    const SIM_DopDescription *getDopDescription(const char *datatype) const;
    // Every registered type (no base type) or those of a base type, the
    // latter computed once per process and base type.
    void getDataTypes(UT_StringArray &result, const char *basetype) const;
    // Every type name in numbered order and, at the same index, its source.
    void getDataTypeSources(UT_StringArray &types, UT_StringArray &sources) const;

    // ---- live data ---------------------------------------------------------
    void registerNewData(SIM_Data *data) const;
    void unregisterDeletedData(SIM_Data *data) const;
    SIM_Data *getDataWithId(const UT_Guid &id) const;
    const SIM_Data *getConstDataWithId(const UT_Guid &id) const;
    void changeDataUniqueId(const SIM_Data *data, const UT_Guid &newid) const;
    void setNeedsToRecalculateMemorySize(const SIM_Data *data) const;
    // Bytes of every live item plus 36 per item of the table.
    int64 getTotalMemorySize() const;
    // Deletes every live item nobody holds, root data excepted.
    void purgeUnusedData() const;
    int getNumLiveData() const;
    void getSelection(UT_PtrArray<const SIM_Data *> &selection) const;
    void clearSelection() const;

    // ---- time and creator information --------------------------------------
    // The time of the current simulation state.
    SIM_Time getSimulationTime() const { return myCurrentTime; }
    int getCurrentCreatorId() const { return myCurrentCreatorId; }
    int getCurrentCreatorIndex() const { return myCurrentCreatorIndex; }
    void setCreatorInfo(int id, int index)
    {
        myCurrentCreatorId = id;
        myCurrentCreatorIndex = index;
    }

    // ---- owner, node interests and errors ----------------------------------
    OP_Node *getOwner() const { return myOwner; }
    const UT_String &getOwnerFullPath() const;
    void addOPInterest(OP_Node *node) const;
    void removeAllOPInterests() const;
    int getNumOPInterests() const { return (int)myInterests.entries(); }
    static void handleExternalNodeChange(OP_Node *node, void *engine, OP_EventType type,
                                         void *data);
    void handleExternalNodeChange(OP_Node *node, OP_EventType type, void *data);

    // Checks every current object, then every relationship, against the
    // data hints.
    void verifyDataHints() const;

    // Hands the error to the host's hook unchanged.
    void addError(const SIM_RootData *root, const SIM_Data *data, int code, const char *msg,
                  UT_ErrorSeverity severity) const;

protected:
    virtual void handleExternalNodeChangeSubclass(OP_Node *node, OP_EventType type, void *data);
    virtual void addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                                  const char *msg, UT_ErrorSeverity severity) const;

private:
    // Deletes every live item whose count is 0 until none is left (at
    // destruction, before the factories go).
    void releaseUnheldData();
    void deleteFactories();

    UT_SymbolTable myFactories;
    SIM_Time myCurrentTime;
    OP_Node *myOwner;
    int myCurrentCreatorId;
    int myCurrentCreatorIndex;
    mutable UT_String myOwnerFullPath;
    mutable UT_HashTable myLiveData;
    mutable UT_HashTable myMemoryBacklog;
    mutable UT_PtrArraySorted<OP_Node *> myInterests;
    mutable int64 myMemoryTotal;
};

#endif
