#include "SIM_Engine.h"

#include "OP_Node.h"
#include "SIM_Data.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataHint.h"
#include "UT_Guid.h"
#include "UT_GuidHash.h"
#include "UT_Hash_Ptr.h"
#include "UT_StringArray.h"

namespace
{

// Base-type name to the type names that derive from it, built once.
UT_SymbolTable &
dataTypeRequests()
{
    // Kept for the life of the process, like the lists it holds.
    static UT_SymbolTable *theDataTypeRequests = new UT_SymbolTable();
    return *theDataTypeRequests;
}

int
collectFactoryName(UT_Thing &, const char *key, void *data)
{
    static_cast<UT_StringArray *>(data)->append(key);
    return 1;
}

int
collectFactory(UT_Thing &value, const char *, void *data)
{
    static_cast<UT_PtrArray<SIM_DataFactory *> *>(data)->append(
        value.asPointer<SIM_DataFactory>());
    return 1;
}

int
collectLiveData(UT_Thing &value, const UT_Hash &, void *data)
{
    static_cast<UT_PtrArray<SIM_Data *> *>(data)->append(value.asPointer<SIM_Data>());
    return 1;
}

int
compareNodes(OP_Node *const *a, OP_Node *const *b)
{
    return UTcomparePointers(*a, *b);
}

} // namespace

SIM_Engine::SIM_Engine(OP_Node *owner)
    : myCurrentTime(0), myOwner(owner), myCurrentCreatorId(-1), myCurrentCreatorIndex(-1),
      myInterests(compareNodes), myMemoryTotal(0)
{
    myLiveData.useOrderedLists(true);
    myMemoryBacklog.useOrderedLists(true);
    // A creator may be removed while it runs; walk a copy.
    UT_PtrArray<SIM_DataFactoryCreator *> creators(getCreators());
    for (unsigned i = 0; i < creators.entries(); ++i)
        creators(i)->createDataFactory(this);
}

SIM_Engine::~SIM_Engine()
{
    removeAllOPInterests();
    releaseUnheldData();
    deleteFactories();
}

// ---------------------------------------------------------------------------
// Registration

UT_PtrArray<SIM_DataFactoryCreator *> &
SIM_Engine::getCreators()
{
    static UT_PtrArray<SIM_DataFactoryCreator *> *theCreators =
        new UT_PtrArray<SIM_DataFactoryCreator *>();
    return *theCreators;
}

void
SIM_Engine::addDataFactoryCreator(SIM_DataFactoryCreator *creator)
{
    getCreators().append(creator);
}

void
SIM_Engine::removeDataFactoryCreator(SIM_DataFactoryCreator *creator)
{
    UT_PtrArray<SIM_DataFactoryCreator *> &list = getCreators();
    for (int i = (int)list.entries() - 1; i >= 0; --i)
        if (list(i) == creator)
            list.removeAt(i);
}

void
SIM_Engine::addDataFactory(SIM_DataFactory *factory)
{
    if (!factory)
        return;
    if (getDataFactory(factory->getDataType()))
    {
        // Refused: the first registration of a name wins.
        delete factory;
        return;
    }
    myFactories.addSymbol(factory->getDataType().nonNullBuffer(), UT_Thing(factory));
}

const SIM_DataFactory *
SIM_Engine::getDataFactory(const char *datatype) const
{
    if (!datatype)
        return nullptr;
    UT_Thing value;
    if (myFactories.findSymbol(datatype, &value))
        return value.asPointer<SIM_DataFactory>();
    const char *real = SIM_DataHint::getDataTypeFromAlias(datatype);
    if (real && *real && myFactories.findSymbol(real, &value))
        return value.asPointer<SIM_DataFactory>();
    return nullptr;
}

SIM_Data *
SIM_Engine::newData(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->newData() : nullptr;
}

SIM_Data *
SIM_Engine::newData(const char *datatype, const UT_Guid &id) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->newData(id) : nullptr;
}

void
SIM_Engine::deleteData(SIM_Data *data) const
{
    if (!data)
        return;
    const SIM_DataFactory *factory = getDataFactory(data->getDataType());
    if (factory)
        factory->deleteData(data);
}

const char *
SIM_Engine::getDescription(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->getDescription().nonNullBuffer() : nullptr;
}

const SIM_DopDescription *
SIM_Engine::getDopDescription(const char *datatype) const
{
    const SIM_DataFactory *factory = getDataFactory(datatype);
    return factory ? factory->getDopDescription() : nullptr;
}

void
SIM_Engine::getDataTypes(UT_StringArray &result, const char *basetype) const
{
    if (!basetype || !*basetype)
    {
        result.clear();
        myFactories.traverseConst(collectFactoryName, &result);
        return;
    }
    UT_SymbolTable &requests = dataTypeRequests();
    UT_Thing value;
    if (!requests.findSymbol(basetype, &value))
    {
        UT_StringArray *list = new UT_StringArray();
        UT_PtrArray<SIM_DataFactory *> factories;
        myFactories.traverseConst(collectFactory, &factories);
        for (unsigned i = 0; i < factories.entries(); ++i)
        {
            SIM_Data *sample = factories(i)->newData();
            if (!sample)
                continue;
            if (sample->getIsOfType(basetype))
                list->append(factories(i)->getDataType());
            factories(i)->deleteData(sample);
        }
        value = UT_Thing(list);
        requests.addSymbol(basetype, value);
    }
    result = *value.asPointer<UT_StringArray>();
}

void
SIM_Engine::getDataTypeSources(UT_StringArray &types, UT_StringArray &sources) const
{
    types.clear();
    sources.clear();
    myFactories.traverseConst(collectFactoryName, &types);
    types.sort(true, true);
    for (int i = 0; i < types.entries(); ++i)
    {
        const SIM_DataFactory *factory = getDataFactory(types(i));
        sources.append(factory ? factory->getSource() : "");
    }
}

void
SIM_Engine::deleteFactories()
{
    UT_PtrArray<SIM_DataFactory *> factories;
    myFactories.traverseConst(collectFactory, &factories);
    myFactories.clear();
    for (unsigned i = 0; i < factories.entries(); ++i)
        delete factories(i);
}

// ---------------------------------------------------------------------------
// Live data

void
SIM_Engine::registerNewData(SIM_Data *data) const
{
    myLiveData.addSymbol(UT_GuidHash(data->getUniqueId()), UT_Thing(data));
    myMemoryBacklog.addSymbol(UT_Hash_Ptr(data), UT_Thing(data));
}

void
SIM_Engine::unregisterDeletedData(SIM_Data *data) const
{
    if (!myMemoryBacklog.deleteSymbol(UT_Hash_Ptr(data)))
        myMemoryTotal -= data->getMemorySize();
    myLiveData.deleteSymbol(UT_GuidHash(data->getUniqueId()));
}

SIM_Data *
SIM_Engine::getDataWithId(const UT_Guid &id) const
{
    UT_Thing value;
    if (myLiveData.findSymbol(UT_GuidHash(id), &value))
        return value.asPointer<SIM_Data>();
    return nullptr;
}

const SIM_Data *
SIM_Engine::getConstDataWithId(const UT_Guid &id) const
{
    return getDataWithId(id);
}

void
SIM_Engine::changeDataUniqueId(const SIM_Data *data, const UT_Guid &newid) const
{
    myLiveData.moveSymbol(UT_GuidHash(data->getUniqueId()), UT_GuidHash(newid));
}

void
SIM_Engine::setNeedsToRecalculateMemorySize(const SIM_Data *data) const
{
    if (!data || myMemoryBacklog.findSymbol(UT_Hash_Ptr(data)))
        return;
    myMemoryTotal -= data->getMemorySize();
    myMemoryBacklog.addSymbol(UT_Hash_Ptr(data), UT_Thing(const_cast<SIM_Data *>(data)));
}

int64
SIM_Engine::getTotalMemorySize() const
{
    if (myMemoryBacklog.entries() > 0)
    {
        UT_PtrArray<SIM_Data *> items;
        myMemoryBacklog.traverseConst(collectLiveData, &items);
        for (unsigned i = 0; i < items.entries(); ++i)
            myMemoryTotal += items(i)->getMemorySize();
        myMemoryBacklog.clear();
    }
    return myMemoryTotal + 36 * (int64)myLiveData.entries();
}

int
SIM_Engine::getNumLiveData() const
{
    return myLiveData.entries();
}

void
SIM_Engine::purgeUnusedData() const
{
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseConst(collectLiveData, &all);
    UT_PtrArray<SIM_Data *> unused;
    for (unsigned i = 0; i < all.entries(); ++i)
        if (all(i)->getReferenceCount() == 0 &&
            !SIM_Data::castConstPointerToType(all(i), "SIM_RootData"))
            unused.append(all(i));
    for (int i = (int)unused.entries() - 1; i >= 0; --i)
        deleteData(unused(i));
}

void
SIM_Engine::releaseUnheldData()
{
    for (;;)
    {
        UT_PtrArray<SIM_Data *> all;
        myLiveData.traverseConst(collectLiveData, &all);
        UT_PtrArray<SIM_Data *> unused;
        for (unsigned i = 0; i < all.entries(); ++i)
            if (all(i)->getReferenceCount() <= 0)
                unused.append(all(i));
        if (unused.entries() == 0)
            break;
        // Deleting one item only releases its sub-data, which are held
        // and so not in the list.
        for (int i = (int)unused.entries() - 1; i >= 0; --i)
            deleteData(unused(i));
        if (myLiveData.entries() == (int)all.entries())
            break;
    }
}

void
SIM_Engine::getSelection(UT_PtrArray<const SIM_Data *> &selection) const
{
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseConst(collectLiveData, &all);
    for (unsigned i = 0; i < all.entries(); ++i)
        if (all(i)->getIsSelected())
            selection.append(all(i));
}

void
SIM_Engine::clearSelection() const
{
    UT_PtrArray<SIM_Data *> all;
    myLiveData.traverseConst(collectLiveData, &all);
    for (unsigned i = 0; i < all.entries(); ++i)
        all(i)->setIsSelected(false);
}

// ---------------------------------------------------------------------------
// Owner, interests, errors

const UT_String &
SIM_Engine::getOwnerFullPath() const
{
    if (myOwner)
        myOwner->getFullPath(myOwnerFullPath);
    return myOwnerFullPath;
}

void
SIM_Engine::addOPInterest(OP_Node *node) const
{
    if (!node || myInterests.find(node) >= 0)
        return;
    myInterests.uniqueSortedInsert(node);
    node->addOpInterest(const_cast<SIM_Engine *>(this), &SIM_Engine::handleExternalNodeChange);
}

void
SIM_Engine::removeAllOPInterests() const
{
    for (unsigned i = 0; i < myInterests.entries(); ++i)
        myInterests(i)->removeOpInterest(const_cast<SIM_Engine *>(this),
                                         &SIM_Engine::handleExternalNodeChange);
    myInterests.entries(0);
}

void
SIM_Engine::handleExternalNodeChange(OP_Node *node, void *engine, OP_EventType type, void *data)
{
    static_cast<SIM_Engine *>(engine)->handleExternalNodeChange(node, type, data);
}

void
SIM_Engine::handleExternalNodeChange(OP_Node *node, OP_EventType type, void *data)
{
    handleExternalNodeChangeSubclass(node, type, data);
    if (type == OP_NODE_DELETED)
    {
        node->removeOpInterest(this, &SIM_Engine::handleExternalNodeChange);
        int i = myInterests.find(node);
        if (i >= 0)
            myInterests.removeAt(i);
    }
}

void
SIM_Engine::handleExternalNodeChangeSubclass(OP_Node *, OP_EventType, void *)
{
}

void
SIM_Engine::verifyDataHints() const
{
}

void
SIM_Engine::addError(const SIM_RootData *root, const SIM_Data *data, int code, const char *msg,
                     UT_ErrorSeverity severity) const
{
    addErrorSubclass(root, data, code, msg, severity);
}

void
SIM_Engine::addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                             UT_ErrorSeverity) const
{
}
