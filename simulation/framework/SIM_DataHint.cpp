/*
 * Keeps process-wide rules on which sub-data belongs under which type, and warns about items that
 * no rule covers. addHint files each rule twice: in a master array, which owns it, and in a list
 * per parent type, which serves the checks. verifySimulationData passes each object and
 * relationship of an engine to processHintsForData, which walks its sub-data tree. The alias table
 * is separate: addAlias fills it, and destroying the hints leaves it alone.
 */
#include "SIM_DataHint.h"

#include "SIM_Container.h"
#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_RootData.h"
#include "UT_Exit.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"
#include "UT_StringArray.h"
#include "UT_SymbolTable.h"

#include <vector>

namespace
{

typedef UT_PtrArray<SIM_DataHint *> HintList;

// Owns the hints. A hint's position here is the index that getAllSubdataTypes hands out.
HintList *theMasterHintArray = nullptr;
// Parent type name to HintList. The lists belong to this table, but the hints in them belong to
// the master array.
UT_SymbolTable *theHintTable = nullptr;

UT_SymbolTable &
dataTypeAliases()
{
    // Built on the first call, so static initializers elsewhere can add aliases in any order.
    static UT_SymbolTable *theDataTypeAliases = new UT_SymbolTable();
    return *theDataTypeAliases;
}

struct HintCollect
{
    const SIM_Data *myData;
    std::vector<const SIM_DataHint *> *myHints;
};

// Asks by cast rather than by equal names, so hints on a base type apply to items of derived types
// too.
int
collectApplyingHints(UT_Thing &value, const char *key, void *data)
{
    HintCollect *c = static_cast<HintCollect *>(data);
    if (c->myData->getConstPointerToType(key))
    {
        HintList *list = value.asPointer<HintList>();
        for (unsigned i = 0; i < list->entries(); ++i)
            c->myHints->push_back((*list)(i));
    }
    return 1;
}

int
collectLists(UT_Thing &value, const char *, void *data)
{
    static_cast<UT_PtrArray<HintList *> *>(data)->append(value.asPointer<HintList>());
    return 1;
}

int
collectAlias(UT_Thing &value, const char *key, void *data)
{
    // data is a pair of arrays, names at 0 and types at 1; appending to both in one call keeps
    // them parallel.
    UT_StringArray **arrays = static_cast<UT_StringArray **>(data);
    arrays[0]->append(key);
    arrays[1]->append(*value.asPointer<UT_String>());
    return 1;
}

} // namespace

SIM_DataHint::SIM_DataHint(const char *parenttype, const char *subdatatype,
                           const char *namepatterns, int maxcount)
    : myParentType(UT_String::ALWAYS_DEEP, parenttype ? parenttype : ""),
      mySubDataType(UT_String::ALWAYS_DEEP, subdatatype ? subdatatype : ""),
      myNamePatterns(UT_String::ALWAYS_DEEP, namepatterns ? namepatterns : ""),
      myMaxCount(maxcount)
{
}

SIM_DataHint::~SIM_DataHint() {}

// A type and patterns that are both set must both fit; an empty one sets no condition. A null item
// fails any hint that names a type.
bool
SIM_DataHint::getDataIsExpected(const SIM_Data *data, const UT_String &name) const
{
    if (mySubDataType.isstring() && !(data && data->getIsOfType(mySubDataType)))
        return false;
    if (!myNamePatterns.isstring())
        return true;
    return name.multiMatch(myNamePatterns, true, ", ");
}

void
SIM_DataHint::addHint(const UT_String &parenttype, const UT_String &subdatatype,
                      const UT_String &namepatterns, int maxcount)
{
    if (!parenttype.isstring() || (!subdatatype.isstring() && !namepatterns.isstring()))
        return;
    if (!theMasterHintArray)
        theMasterHintArray = new HintList();
    // An empty array means that no callback is pending for these hints. After destroyDataHints the
    // next hint starts a new array and registers again.
    if (theMasterHintArray->entries() == 0)
        UT_Exit::addExitCallback(destroyDataHints, nullptr);
    SIM_DataHint *hint = new SIM_DataHint(parenttype, subdatatype, namepatterns, maxcount);
    theMasterHintArray->append(hint);
    if (!theHintTable)
        theHintTable = new UT_SymbolTable();
    UT_Thing value;
    HintList *list = nullptr;
    if (theHintTable->findSymbol(parenttype, &value))
        list = value.asPointer<HintList>();
    if (!list)
    {
        list = new HintList();
        theHintTable->addSymbol(parenttype, UT_Thing(list));
    }
    list->append(hint);
}

void
SIM_DataHint::getAllDataHints(UT_StringArray &parenttypes, UT_StringArray &subdatatypes,
                              UT_StringArray &namepatterns, UT_IntArray &maxcounts)
{
    if (!theMasterHintArray)
        return;
    for (unsigned i = 0; i < theMasterHintArray->entries(); ++i)
    {
        const SIM_DataHint *h = (*theMasterHintArray)(i);
        parenttypes.append(h->myParentType);
        subdatatypes.append(h->mySubDataType);
        namepatterns.append(h->myNamePatterns);
        maxcounts.append(h->myMaxCount);
    }
}

// Makes a sample item of the type in a throwaway engine and tests it against each hint's parent
// type. Only types is cleared here, so typetohint and maxcounts should come in empty.
void
SIM_DataHint::getAllSubdataTypes(const char *datatype, UT_StringArray &types,
                                 UT_IntArray &typetohint, UT_IntArray &maxcounts)
{
    types.clear();
    if (!theMasterHintArray || theMasterHintArray->entries() == 0)
        return;
    SIM_Engine engine(nullptr);
    // A holder for the sample item, which is all the hints look at.
    SIM_Data *holder = engine.newData("SIM_Container");
    if (!holder)
        return;
    // Marks the holder as in use while the sample is read. The count is dropped before the engine
    // goes out of scope, whose destructor deletes only items without references.
    holder->incrementReferenceCount();
    const SIM_Data *sample = holder->createNamedSubData("data", datatype, 0);
    if (sample)
    {
        for (unsigned k = 0; k < theMasterHintArray->entries(); ++k)
        {
            const SIM_DataHint *h = (*theMasterHintArray)(k);
            if (!sample->getIsOfType(h->myParentType) || !h->mySubDataType.isstring())
                continue;
            UT_StringArray candidates;
            engine.getDataTypes(candidates, h->mySubDataType);
            if (candidates.entries() > 0)
                maxcounts.append(h->myMaxCount);
            for (int i = candidates.entries() - 1; i >= 0; --i)
            {
                // The insert position is reused for typetohint, which keeps both arrays in step
                // while types stays sorted.
                int pos = types.sortedInsert(candidates(i), true, true);
                typetohint.insert((int)k, pos);
            }
        }
    }
    holder->decrementReferenceCount();
}

void
SIM_DataHint::verifySimulationData(const SIM_Engine &engine)
{
    for (int i = 0; i < engine.getNumSimulationObjects(); ++i)
    {
        const SIM_Object *object = engine.getSimulationObject(i);
        processHintsForData(engine, object, object);
    }
    for (int i = 0; i < engine.getNumRelationships(); ++i)
    {
        const SIM_Relationship *rel = engine.getRelationship(i);
        processHintsForData(engine, rel, rel);
    }
}

// Each frame has its own copy of the maximum counts, so limits hold per parent item. A hint with
// maximum 2 goes 2, 1, 0 and then takes no third item, while -1 never reaches 0 and stays
// unlimited. When no hint applies to an item, all its sub-data are reported.
void
SIM_DataHint::processHintsForData(const SIM_Engine &engine, const SIM_RootData *root,
                                  const SIM_Data *data)
{
    if (!theHintTable || !data)
        return;
    // Depth first without recursion: an entry's own sub-data are checked
    // right after the entry, before its next sibling.
    struct Frame
    {
        const SIM_Data *myItem;
        std::vector<const SIM_DataHint *> myHints;
        std::vector<int> myRemaining;
        int myIndex;
    };
    std::vector<Frame> stack;
    auto push = [&stack](const SIM_Data *item) {
        Frame f;
        f.myItem = item;
        f.myIndex = 0;
        HintCollect collect = {item, &f.myHints};
        theHintTable->traverseConst(collectApplyingHints, &collect);
        for (const SIM_DataHint *h : f.myHints)
            f.myRemaining.push_back(h->myMaxCount);
        stack.push_back(std::move(f));
    };
    push(data);
    while (!stack.empty())
    {
        Frame &f = stack.back();
        if (f.myIndex >= f.myItem->getNumSubData())
        {
            stack.pop_back();
            continue;
        }
        const SIM_Data *item = f.myItem;
        // The index moves on before a child is pushed, because push may reallocate the stack and
        // leave f dangling. Nothing may use f after that push.
        const int i = f.myIndex++;
        const SIM_Data *sub = item->getConstSubData(i);
        UT_String name(item->getSubDataName(i));
        bool taken = false;
        // The first fitting hint with room left is charged, and only that one.
        for (size_t h = 0; h < f.myHints.size() && !taken; ++h)
        {
            if (f.myRemaining[h] == 0 || !f.myHints[h]->getDataIsExpected(sub, name))
                continue;
            if (f.myRemaining[h] > 0)
                --f.myRemaining[h];
            taken = true;
        }
        if (!taken)
        {
            // Two warnings: one on the unexpected item, one on its parent with the sub-data name.
            engine.addError(root, sub, 6, nullptr, UT_ERROR_WARNING);
            engine.addError(root, item, 7, name, UT_ERROR_WARNING);
        }
        if (sub && sub->getNumSubData() > 0)
            push(sub);
    }
}

// Deletes hints through the master array only, since the lists share the same pointers. A second
// call finds both pointers null and does nothing.
void
SIM_DataHint::destroyDataHints(void *)
{
    if (theMasterHintArray)
    {
        for (int i = (int)theMasterHintArray->entries() - 1; i >= 0; --i)
            delete (*theMasterHintArray)(i);
        delete theMasterHintArray;
        theMasterHintArray = nullptr;
    }
    if (theHintTable)
    {
        UT_PtrArray<HintList *> lists;
        theHintTable->traverseConst(collectLists, &lists);
        for (unsigned i = 0; i < lists.entries(); ++i)
            delete lists(i);
        delete theHintTable;
        theHintTable = nullptr;
    }
}

void
SIM_DataHint::destroyAllDataHints()
{
    destroyDataHints(nullptr);
}

void
SIM_DataHint::addAlias(const char *datatype, const char *alias)
{
    if (!alias || !*alias)
        return;
    UT_SymbolTable &table = dataTypeAliases();
    UT_Thing value;
    // The old string is freed before its entry goes, so adding an alias again replaces its type.
    if (table.findSymbol(alias, &value))
    {
        delete value.asPointer<UT_String>();
        table.deleteSymbol(alias);
    }
    if (datatype && *datatype)
        table.addSymbol(alias, UT_Thing(new UT_String(UT_String::ALWAYS_DEEP, datatype)));
}

const char *
SIM_DataHint::getDataTypeFromAlias(const char *alias)
{
    if (!alias || !*alias)
        return nullptr;
    UT_Thing value;
    if (!dataTypeAliases().findSymbol(alias, &value))
        return nullptr;
    // The buffer belongs to the table and lasts until addAlias replaces or removes this alias.
    return value.asPointer<UT_String>()->buffer();
}

void
SIM_DataHint::getAllDataTypeAliases(UT_StringArray &aliases, UT_StringArray &datatypes)
{
    UT_StringArray *arrays[2] = {&aliases, &datatypes};
    dataTypeAliases().traverseConst(collectAlias, arrays);
}
