/*
 * Implements a tree of reference-counted simulation items in which several parents may share one
 * child. Const lookups leave the sharing alone, while asking for a modifiable child first swaps a
 * shared one for a copy, so a change stays with the holder that made it. Attaching and removing
 * keep three things in step: the child's count, the count of its interned name and the subclass
 * hooks. Changes go through handleModification, which drops cached sizes and guides and marks
 * derived sub-data stale. Packets store a child by unique id alone, so loading depends on the
 * engine being able to find those ids.
 */
#include "SIM_Data.h"

#include "CHOP_Node.h"
#include "COP2_Node.h"
#include "DOP_Node.h"
#include "FS_Reader.h"
#include "FS_Writer.h"
#include "GU_DetailHandle.h"
#include "OBJ_Node.h"
#include "OP_Director.h"
#include "OP_Node.h"
#include "POP_Node.h"
#include "PRM_Template.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFilter.h"
#include "SIM_DataFilterNth.h"
#include "SIM_DopDescription.h"
#include "SIM_EachDataCallback.h"
#include "SIM_Engine.h"
#include "SIM_Guide.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_Query.h"
#include "SIM_QueryCombine.h"
#include "SIM_QueryOptions.h"
#include "SIM_RootData.h"
#include "SOP_Node.h"
#include "UT_IGZStream.h"
#include "UT_IStream.h"
#include "UT_Interrupt.h"
#include "UT_StringCompare.h"
#include "UT_Matrix4.h"
#include "UT_OStrStream.h"
#include "UT_OptionEntryImpl.h"
#include "UT_StringArray.h"
#include "UT_SymbolTable.h"
#include "UT_TaintCPIO.h"

#include "sim_GZipStreamBuf.h"
#include "sim_LoadedIds.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

struct SIM_Data::SubData
{
    // Parallel arrays: entry i of myData belongs to entry i of myNames, so both must grow and
    // shrink together. The pointers here stand for one counted reference on the item and one
    // counted use of the name.
    UT_PtrArray<SIM_Data *> myData;
    UT_PtrArray<const char *> myNames;
};

namespace
{

// A sub-data path split at its first run of slashes: the name at this
// level and the rest (empty at the last level).
bool
splitPath(const char *path, std::string &name, const char *&rest)
{
    // A null or empty path has no name to give. The lookups treat this as not found.
    if (!path || !*path)
        return false;
    const char *slash = std::strchr(path, '/');
    if (!slash)
    {
        name.assign(path);
        rest = "";
        return true;
    }
    // A leading slash would make the first name empty, so "/a" is refused here, whereas pathWords
    // skips such a slash and gives "a".
    if (slash == path)
        return false;
    name.assign(path, (size_t)(slash - path));
    // A run of slashes counts as one: "a//b/c" gives the name "a" and the rest "b/c". A trailing
    // slash leaves an empty rest, so "a/" means the same as "a".
    while (*slash == '/')
        ++slash;
    rest = slash;
    return true;
}

// The words of a path, empty words dropped.
void
pathWords(const char *path, std::vector<std::string> &words)
{
    words.clear();
    const char *s = path ? path : "";
    while (*s)
    {
        while (*s == '/')
            ++s;
        const char *e = s;
        while (*e && *e != '/')
            ++e;
        // Trailing slashes leave e equal to s, and no word is added. For "/a//b/" the words are
        // "a" and "b".
        if (e > s)
            words.emplace_back(s, (size_t)(e - s));
        s = e;
    }
}

// Holds a reference on an item that something already holds, for the
// length of an operation that might otherwise release it.  An item that
// nobody holds cannot be released by anyone else and is left alone.
class HoldData
{
public:
    explicit HoldData(const SIM_Data *data)
        : myData(data && data->getReferenceCount() > 0 ? data : nullptr)
    {
        if (myData)
            myData->incrementReferenceCount();
    }
    ~HoldData()
    {
        // If the other holders let go in the meantime, this is the last reference and the item is
        // handed to the engine for deletion here, at the end of the operation.
        if (myData)
            myData->decrementReferenceCount();
    }
    HoldData(const HoldData &) = delete;
    HoldData &operator=(const HoldData &) = delete;

private:
    const SIM_Data *myData;
};

} // namespace

// ---------------------------------------------------------------------------
// Name table

UT_SymbolTable &
SIM_Data::subDataNames()
{
    // Lives to the end of the process: items may outlive static destructors.
    static UT_SymbolTable *theSubDataNames = new UT_SymbolTable();
    return *theSubDataNames;
}

namespace
{
// The names interned last, with their counts in the table, by a hash of
// the name: items mostly name their sub-data alike.  Dropped when a name
// leaves the table.
struct RecentName
{
    const char *myKey;
    UT_Thing *myCount;
};
// One name per slot: a name whose hash falls on a taken slot simply replaces the older one, which
// then goes through the table again.
RecentName theRecentNames[64];

// FNV-1a's top bits.
unsigned
recentSlot(const char *name)
{
    uint32 h = 2166136261u;
    for (const char *p = name; *p; ++p)
        h = (h ^ (unsigned char)*p) * 16777619u;
    // Shifting a 32-bit hash right by 26 leaves 6 bits, 0 to 63, which matches the 64 slots of
    // theRecentNames. The two sizes must be changed together.
    return h >> 26;
}
} // namespace

// Counts one more use of the name and returns the table's own copy of it. Equal names give the
// same pointer, which is what lets the sub-data searches compare addresses. Each call needs one
// matching releaseName, unless the reference passes to a sub-data entry.
const char *
SIM_Data::internName(const char *name)
{
    RecentName &r = theRecentNames[recentSlot(name)];
    // Different names can share a slot, so the text has to be compared as well.
    if (r.myKey && std::strcmp(r.myKey, name) == 0)
    {
        *r.myCount = UT_Thing(r.myCount->asInt() + 1);
        return r.myKey;
    }
    // The table hands back a pointer to the stored count, so adding one through it updates the
    // table itself.
    UT_Thing *count;
    const char *key = subDataNames().getStringReference(name, count);
    *count = UT_Thing(count->asInt() + 1);
    r = RecentName{key, count};
    return key;
}

// Looks the name up without counting a use. Null means the table does not hold the name, so no
// sub-data entry can bear it.
const char *
SIM_Data::findInternedName(const char *name)
{
    return name ? subDataNames().findStringReference(name) : nullptr;
}

void
SIM_Data::releaseName(const char *name)
{
    UT_SymbolTable &table = subDataNames();
    UT_Thing value;
    if (!table.findSymbol(name, &value))
        return;
    // A count of 3 goes back into the table as 2; a count of 1 drops to 0 and the name is deleted.
    int count = value.asInt() - 1;
    if (count <= 0)
    {
        // The recent slots point at keys and counts inside the table, so they are emptied before
        // the deletion can leave one of them dangling.
        for (RecentName &r : theRecentNames)
            r = RecentName{nullptr, nullptr};
        table.deleteSymbol(name);
    }
    else
        table.addSymbol(name, UT_Thing(count));
}

// The table serves the whole process, so the result covers uses by other items as well and says
// nothing about which item has the name.
int
SIM_Data::getSubDataNameCount(const char *name)
{
    UT_Thing value;
    if (!name || !subDataNames().findSymbol(name, &value))
        return 0;
    return value.asInt();
}

// ---------------------------------------------------------------------------
// Construction

SIM_Data::SIM_Data(const SIM_DataFactory *factory)
    : myFactory(factory), mySubData(nullptr), myOptions(nullptr), myCreatorId(-1),
      myCreatorIndex(-1), myCreationTime(0), myHookGuard(false),
      mySelectionRepresentsObject(false), myIsUnheld(false), myMemorySize(-1), myReferenceCount(0),
      myBacklogSlot(-1), myQueryObject(nullptr), myGuideObject(nullptr), myAltParent(nullptr),
      myNeedsInitialization(false), myBuildingQuery(false), myBuildingGuide(false),
      myDoingSimplifiedSaveLoad(false), mySelected(false)
{
    // The engine is reached through the factory. An item made without one keeps creator -1, index
    // -1 and time 0.
    if (myFactory)
    {
        const SIM_Engine &engine = getEngine();
        myCreatorId = engine.getCurrentCreatorId();
        myCreatorIndex = engine.getCurrentCreatorIndex();
        myCreationTime = engine.getSimulationTime();
    }
}

SIM_Data::~SIM_Data()
{
    // A query that is still being built is left to the code building it; the pointer alone is
    // dropped. The same goes for the guide below.
    if (!myBuildingQuery)
        delete myQueryObject;
    myQueryObject = nullptr;
    if (!myBuildingGuide)
        delete myGuideObject;
    myGuideObject = nullptr;
    clearAllSubData();
}

const SIM_Engine &
SIM_Data::getEngine() const
{
    // The factory is used without a test, so code that can run on an item without one has to check
    // myFactory first, as decrementReferenceCountNoDelete does.
    return myFactory->getEngine();
}

void
SIM_Data::decrementReferenceCount() const
{
    // Dropping the last reference passes the item to the engine for deletion, so a caller must not
    // touch it afterwards unless it holds another reference. An operation that still needs the
    // item wraps it in HoldData.
    if (--myReferenceCount < 1)
        getEngine().deleteData(const_cast<SIM_Data *>(this));
}

void
SIM_Data::decrementReferenceCountNoDelete() const
{
    // The item survives at count zero and the engine is told that nobody holds it now. The test is
    // for exactly zero, so the note is sent on the step from 1 to 0 and not again on lower counts.
    if (--myReferenceCount == 0 && myFactory)
        getEngine().noteUnheldData(this);
}

void
SIM_Data::noteHeld() const
{
    getEngine().noteHeldData(this);
}

// Copies who made the item and when. makeEqual does not do this itself, so code that replaces an
// item by a copy calls both.
void
SIM_Data::copyCreationInfoFrom(const SIM_Data *source)
{
    if (!source || source == this)
        return;
    myCreatorId = source->myCreatorId;
    myCreatorIndex = source->myCreatorIndex;
    myCreationTime = source->myCreationTime;
}

// ---------------------------------------------------------------------------
// Nodes and errors

OP_Node *
SIM_Data::getCreatorNode() const
{
    return OP_Node::lookupNode(myCreatorId);
}

OP_Node *
SIM_Data::getOwnerNetwork() const
{
    return getEngine().getOwner();
}

OP_Node *
SIM_Data::getNodePathsRelativeTo() const
{
    // Relative paths start at the node that created the item; when that node cannot be found they
    // start at the director instead.
    OP_Node *node = getCreatorNode();
    return node ? node : OPgetDirector();
}

namespace
{
// The node the finder gives for the path from rel, kept of interest when
// asked; only one of the family unless the family is negative.
template <typename NODE>
NODE *
keepNode(const SIM_Engine &engine, const OP_Node *rel,
         NODE *(OP_Node::*find)(const char *) const, const char *path, bool addinterest,
         int family = -1)
{
    NODE *node = rel ? (rel->*find)(path) : nullptr;
    // findNode returns nodes of any family, so the object and CHOP lookups are narrowed here. The
    // typed finders leave the family at -1, which turns the test off.
    if (node && family >= 0 && (int)node->getOpTypeID() != family)
        node = nullptr;
    // Registered after the family test, so a node that was turned down does not become one the
    // engine watches.
    if (node && addinterest)
        engine.addOPInterest(node);
    return node;
}
} // namespace

OP_Node *
SIM_Data::getOPNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findNode, path, addinterest);
}

OP_Node *
SIM_Data::getOBJNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findNode, path, addinterest,
                    OBJ_OPTYPE_ID);
}

OP_Node *
SIM_Data::getCHOPNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findNode, path, addinterest,
                    CHOP_OPTYPE_ID);
}

SOP_Node *
SIM_Data::getSOPNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findSOPNode, path,
                    addinterest);
}

POP_Node *
SIM_Data::getPOPNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findPOPNode, path,
                    addinterest);
}

DOP_Node *
SIM_Data::getDOPNode(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findDOPNode, path,
                    addinterest);
}

COP2_Node *
SIM_Data::getCOP2Node(const char *path, bool addinterest) const
{
    return keepNode(getEngine(), getNodePathsRelativeTo(), &OP_Node::findCOP2Node, path,
                    addinterest);
}

void
SIM_Data::addError(const SIM_RootData *root, int code, const char *msg,
                   UT_ErrorSeverity severity) const
{
    getEngine().addError(root, this, code, msg, severity);
}

// ---------------------------------------------------------------------------
// Types

bool
SIM_Data::getIsOfType(const char *datatype) const
{
    return getConstPointerToType(datatype) != nullptr;
}

// The result is an untyped address that getCastToType chose for the named type, so it must be cast
// to that very type. Null means the item is not of the type, and that is all getIsOfType looks at.
const void *
SIM_Data::getConstPointerToType(const char *datatype) const
{
    if (!datatype)
        return nullptr;
    return getCastToType(UT_String(datatype));
}

void *
SIM_Data::getPointerToType(const char *datatype)
{
    if (!datatype)
        return nullptr;
    return getCastToType(UT_String(datatype));
}

const void *
SIM_Data::castConstPointerToType(const SIM_Data *data, const char *datatype)
{
    return data ? data->getConstPointerToType(datatype) : nullptr;
}

void *
SIM_Data::castPointerToType(SIM_Data *data, const char *datatype)
{
    return data ? data->getPointerToType(datatype) : nullptr;
}

void *
SIM_Data::getCastToType(const UT_String &datatype) const
{
    // The base answers to its own name and gives null for others.
    if (datatype == "SIM_Data")
        return const_cast<SIM_Data *>(this);
    return nullptr;
}

const UT_String &
SIM_Data::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Data");
    return theType;
}

// ---------------------------------------------------------------------------
// Life cycle

void
SIM_Data::initialize(const SIM_SubdataBehavior &behavior)
{
    // With other behaviours the present sub-data stay attached and just the item's own contents
    // are reset.
    if (behavior == SIM_SUBDATA_CLEAR_AND_SHARE)
        clearAllSubData();
    initializeSubclass();
    // Comes after the reset, so that sizes, queries and guides made from the former contents are
    // dropped.
    handleModification(-1);
}

void
SIM_Data::initializeSubclass()
{
    if (myOptions)
    {
        // Emptying before the defaults are set removes options that the defaults do not name; a
        // merge alone would leave them behind.
        myOptions->clear();
        initializeFromParmDefaults();
    }
}

void
SIM_Data::initializeFromParmDefaults()
{
    // Either the factory or its description may be missing, in which case the option set stays
    // empty.
    const SIM_DopDescription *desc = myFactory ? myFactory->getDopDescription() : nullptr;
    if (const SIM_Options *defaults = desc ? desc->getParmDefaults() : nullptr)
        setParameters(*defaults);
}

void
SIM_Data::setParameters(const SIM_Options &parms)
{
    setParametersSubclass(parms);
}

void
SIM_Data::setParametersSubclass(const SIM_Options &parms)
{
    if (myOptions)
        myOptions->merge(parms);
}

void
SIM_Data::makeEqual(const SIM_Data *source, const SIM_SubdataBehavior &behavior)
{
    // Without this test initialize would wipe the very contents that are to be copied.
    if (source == this)
        return;
    // The source may hang below this item and be released by initialize.
    HoldData hold(source);
    // A null source stops after this step, so makeEqual(nullptr) amounts to a reset to defaults.
    initialize(behavior);
    if (!source)
        return;
    // The guard makes handleModification return at once while the subclass copies its fields. The
    // caches were dropped by initialize just before.
    myHookGuard = true;
    makeEqualSubclass(source);
    myHookGuard = false;
    // The unsigned comparison sends a negative value above the limit, so sub-data are copied for
    // values from 0 to SIM_SUBDATA_SHARE.
    if ((unsigned)behavior <= (unsigned)SIM_SUBDATA_SHARE)
    {
        // Children are shared rather than duplicated: the same item is attached here with one more
        // reference. Derived ones are the exception, since attachSubData gives this item its own
        // copy of those.
        for (int i = 0; i < source->getNumSubData(); ++i)
            setNamedSubData(source->getSubDataName(i), source->getConstSubData(i), 0);
    }
}

void
SIM_Data::makeEqualSubclass(const SIM_Data *source)
{
    if (myOptions && source->myOptions)
        myOptions->merge(*source->myOptions);
}

void
SIM_Data::handleModification(int code)
{
    // Changes made while the hook runs, or during a copy, load or interpolation, end here. Without
    // the guard a hook that modifies its own item would call itself again.
    if (myHookGuard)
        return;
    myHookGuard = true;
    handleModificationSubclass(code);
    myHookGuard = false;
}

void
SIM_Data::handleModificationSubclass(int)
{
    setNeedsToRecalculateMemorySize();
    // A derived item that was changed no longer matches its parent, so it is marked to be built
    // again by the next initAlternateRepresentation.
    if (getIsAlternateRepresentation())
        myNeedsInitialization = true;
    // A query may declare that it survives data changes; the guide below gets no such choice and
    // is dropped unless it is being built.
    if (myQueryObject && myQueryObject->deleteIfDataModified())
        deleteQueryObjectIfNotBuilding();
    deleteGuideObjectIfNotBuilding();
    for (int i = getNumSubData() - 1; i >= 0; --i)
    {
        const SIM_Data *entry = getConstSubData(i);
        // Derived children were computed from this item and are out of date now. getSubData gives
        // this item its own copy of a shared one first, so the child of another holder is not
        // marked.
        if (entry && entry->getIsAlternateRepresentation())
        {
            SIM_Data *alt = getSubData(i);
            if (alt)
                alt->handleModification(-1);
        }
    }
}

void
SIM_Data::setNeedsToRecalculateMemorySize() const
{
    // A negative size means the item is marked already, so the engine is told once and not again
    // until the size has been worked out anew.
    if (myMemorySize < 0)
        return;
    // The engine is told before the stored size is overwritten, while the old value can still be
    // read.
    getEngine().setNeedsToRecalculateMemorySize(this);
    myMemorySize = -1;
}

int64
SIM_Data::getMemorySize() const
{
    if (myMemorySize >= 0)
        return myMemorySize;
    int64 size = getMemorySizeSubclass();
    // Negative is reserved for "not known", so a negative answer from a subclass is stored as 0;
    // otherwise it would be worked out again on each call.
    myMemorySize = size < 0 ? 0 : size;
    return myMemorySize;
}

int64
SIM_Data::getMemorySizeSubclass() const
{
    // Counts the entries and not the sub-data behind them, which may be shared: three children add
    // 24 bytes here, whatever their own size.
    int64 size = sizeof(SIM_Data) + 8 * (int64)getNumSubData();
    if (myOptions)
        size += myOptions->getMemoryUsage() + (int64)sizeof(SIM_Options);
    if (myGuideObject)
        size += myGuideObject->getMemorySize();
    return size;
}

// ---------------------------------------------------------------------------
// Default hooks

void SIM_Data::setNamedSubDataSubclass(const char *, const SIM_Data *) {}
void SIM_Data::removeNamedSubDataSubclass(const char *) {}
bool SIM_Data::getIsAlternateRepresentationSubclass() const { return false; }
void SIM_Data::initAlternateRepresentationSubclass(const SIM_Data &) {}
bool SIM_Data::getCanBeSavedToDiskSubclass() const { return true; }
SIM_Guide *SIM_Data::createGuideObjectSubclass() const { return nullptr; }
void SIM_Data::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &,
                                          const GU_DetailHandle &, UT_DMatrix4 *,
                                          const SIM_Time &) const
{
}

SIM_Query *
SIM_Data::createQueryObjectSubclass() const
{
    // An item with options gets a combined query, one part for the item itself and one for its
    // option set.
    if (myOptions)
        return new SIM_QueryCombine(new SIM_Query(this), new SIM_QueryOptions(this, myOptions));
    return new SIM_Query(this);
}

// ---------------------------------------------------------------------------
// Alternate representations

bool
SIM_Data::getIsAlternateRepresentation() const
{
    return getIsAlternateRepresentationSubclass();
}

bool
SIM_Data::getNeedsInitialization() const
{
    return myNeedsInitialization && getIsAlternateRepresentation();
}

void
SIM_Data::initAlternateRepresentation() const
{
    // Building is put off until someone asks. It needs the parent that attachSubData recorded, so
    // a derived item that was never attached stays as it is.
    if (myNeedsInitialization && myAltParent && getIsAlternateRepresentation())
    {
        // Cleared before the hook runs, so a hook that comes back to this item does not start the
        // building again.
        myNeedsInitialization = false;
        const_cast<SIM_Data *>(this)->initAlternateRepresentationSubclass(*myAltParent);
    }
}

SIM_Data *
SIM_Data::getOrCreateAlternateRepresentation(const char *name, const char *datatype) const
{
    if (!name || !*name || !datatype || !*datatype)
        return nullptr;
    const SIM_Data *existing = getConstNamedSubData(name);
    // An entry that has the name but another type is kept and null is returned; nothing gets
    // replaced here.
    if (existing)
        return existing->getConstPointerToType(datatype) ? const_cast<SIM_Data *>(existing)
                                                         : nullptr;
    SIM_Data *data = getEngine().newData(datatype);
    if (!data)
        return nullptr;
    // The factory may make a type that is not derived from its parent. Such an item is refused,
    // since this const method may add nothing but caches.
    if (!data->getConstPointerToType(datatype) || !data->getIsAlternateRepresentation())
    {
        getEngine().deleteData(data);
        return nullptr;
    }
    // Alternate representations are caches: a const holder may add them.
    const_cast<SIM_Data *>(this)->setNamedSubData(name, data, 0);
    // setNamedSubData reports no result. A count still at zero shows that the item was not
    // attached, and with no holder it has to be deleted here.
    if (data->getReferenceCount() == 0)
    {
        getEngine().deleteData(data);
        return nullptr;
    }
    return data;
}

// ---------------------------------------------------------------------------
// Sub-data access

int
SIM_Data::getNumSubData() const
{
    return mySubData ? (int)mySubData->myData.entries() : 0;
}

const char *
SIM_Data::getSubDataName(int index) const
{
    // A bad index gives the empty string and not null, so callers can use the result as text
    // without a test.
    if (index < 0 || index >= getNumSubData())
        return "";
    return mySubData->myNames(index);
}

int
SIM_Data::getSubDataIndex(const SIM_Data *data) const
{
    for (int i = 0; i < getNumSubData(); ++i)
        if (mySubData->myData(i) == data)
            return i;
    return -1;
}

const SIM_Data *
SIM_Data::getConstSubData(int index) const
{
    if (index < 0 || index >= getNumSubData())
        return nullptr;
    return mySubData->myData(index);
}

int
SIM_Data::findSubDataIndex(const char *name) const
{
    if (!mySubData)
        return -1;
    // One table lookup turns the name into its interned pointer, and the loop then compares
    // pointers instead of text.
    const char *key = findInternedName(name);
    if (!key)
        return -1;
    for (int i = 0; i < getNumSubData(); ++i)
        if (mySubData->myNames(i) == key)
            return i;
    return -1;
}

SIM_Data *
SIM_Data::getSubData(int index)
{
    return makeSubDataModifiable(index);
}

SIM_Data *
SIM_Data::makeSubDataModifiable(int index)
{
    if (index < 0 || index >= getNumSubData())
        return nullptr;
    SIM_Data *data = mySubData->myData(index);
    if (!data)
        return nullptr;
    const SIM_Engine &engine = getEngine();
    // This item is the sole holder, so the child itself can be changed. It gets a new unique id
    // first, because its contents may soon differ from those the old id stood for. The engine is
    // told while the child still carries the old id.
    if (data->getReferenceCount() <= 1)
    {
        UT_Guid newid;
        engine.changeDataUniqueId(data, newid);
        data->setUniqueId(newid);
        return data;
    }
    // With a count of 3, say, two other holders would see the change. A new item of the same type
    // takes over this entry and the others keep the old one, whose count falls to 2.
    SIM_Data *copy = engine.newData(data->getDataType());
    if (!copy)
        return nullptr;
    // The shared item keeps other holders, so it outlives the switch.
    changeSubData(index, data, copy);
    // The copy shares the children of the old item; a child is copied in its turn when someone
    // asks for it modifiable.
    copy->makeEqual(data, SIM_SUBDATA_CLEAR_AND_SHARE);
    copy->copyCreationInfoFrom(data);
    return copy;
}

const SIM_Data *
SIM_Data::getConstNamedSubData(const char *path) const
{
    // A plain name needs no split.
    if (path && *path && !std::strchr(path, '/'))
    {
        const int i = findSubDataIndex(path);
        return i < 0 ? nullptr : getConstSubData(i);
    }
    const SIM_Data *cur = this;
    std::string name;
    const char *rest = path;
    while (cur)
    {
        // splitPath takes the path by value, so rest can serve both as the place to read from and
        // as the place that receives the remainder. For "a/b" the first pass finds "a" and leaves
        // "b".
        if (!splitPath(rest, name, rest))
            return nullptr;
        int i = cur->findSubDataIndex(name.c_str());
        if (i < 0)
            return nullptr;
        cur = cur->getConstSubData(i);
        if (!*rest)
            return cur;
    }
    return nullptr;
}

SIM_Data *
SIM_Data::getNamedSubData(const char *path)
{
    if (path && *path && !std::strchr(path, '/'))
    {
        const int i = findSubDataIndex(path);
        return i < 0 ? nullptr : getSubData(i);
    }
    SIM_Data *cur = this;
    std::string name;
    const char *rest = path;
    while (cur)
    {
        if (!splitPath(rest, name, rest))
            return nullptr;
        int i = cur->findSubDataIndex(name.c_str());
        if (i < 0)
            return nullptr;
        // Each level on the way down is made modifiable, not just the last. If a shared parent
        // were kept, replacing its child would change the tree of its other holders too. The
        // levels already passed stay modifiable even when a later name is not found.
        cur = cur->getSubData(i);
        if (!*rest)
            return cur;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Attaching and removing

bool
SIM_Data::isInSubtreeOf(const SIM_Data *data) const
{
    if (data == this)
        return true;
    // Something in data's subtree would hold this item.
    if (myReferenceCount <= 0 || !data || data->getNumSubData() == 0)
        return false;
    std::vector<const SIM_Data *> stack(1, data);
    // Shared items can be reached along several paths; remembering them keeps the walk from going
    // through the same branch again.
    std::unordered_set<const SIM_Data *> seen;
    seen.insert(data);
    while (!stack.empty())
    {
        const SIM_Data *d = stack.back();
        stack.pop_back();
        for (int i = 0; i < d->getNumSubData(); ++i)
        {
            const SIM_Data *c = d->getConstSubData(i);
            if (c == this)
                return true;
            // Items without children have been compared already and need no place on the stack.
            if (c && c->getNumSubData() > 0 && seen.insert(c).second)
                stack.push_back(c);
        }
    }
    return false;
}

void
SIM_Data::setNamedSubData(const char *path, const SIM_Data *data, int flags)
{
    if (!data || !path)
        return;
    // A plain name goes straight to the attachment, where an empty one is refused.
    if (!std::strchr(path, '/'))
    {
        attachSubData(path, data, flags);
        return;
    }
    std::vector<std::string> words;
    pathWords(path, words);
    if (words.empty())
        return;
    // Preparing the levels on the way can copy or replace entries, so the item is held until it
    // has been attached.
    HoldData hold(data);
    SIM_Data *cur = this;
    // Handles the words before the last. For "a/b/c" it finds or makes "a" and then "b" inside it,
    // and "c" is attached below the loop.
    for (size_t i = 0; i + 1 < words.size(); ++i)
    {
        SIM_Data *next = cur->getNamedSubData(words[i].c_str());
        if (!next)
            next = cur->createNamedSubData(words[i].c_str(), "SIM_Container", 0);
        // A level that can be neither found nor made ends the call; containers made before it
        // remain.
        if (!next)
            return;
        cur = next;
    }
    cur->attachSubData(words.back().c_str(), data, flags);
}

void
SIM_Data::attachSubData(const char *name, const SIM_Data *data, int flags)
{
    if (!name || !*name)
        return;
    // Attaching an item under itself or its own descendant would make the
    // tree a loop.  (Only an item something holds can be a descendant.)
    if (data == this || (myReferenceCount > 0 && isInSubtreeOf(data)))
        return;
    // Tells whether somebody held the item on entry. An unheld item can be taken over as it is,
    // while a held derived one has to be copied further down.
    const bool shared = data->getReferenceCount() > 0;
    // The entry being replaced may be what holds the item.
    HoldData hold(data);
    // A given name is interned at once: that reference keeps it while the
    // entry it replaces goes, and becomes the new entry's.  A unique name
    // is made first.
    UT_String usename(UT_String::ALWAYS_DEEP);
    const char *key = nullptr;
    if (!(flags & SIM_SUBDATA_UNIQUE_NAME))
    {
        key = internName(name);
        const int numsub = getNumSubData();
        for (int i = 0; i < numsub; ++i)
        {
            if (mySubData->myNames(i) != key)
                continue;
            // The same item is already here under this name. The use that internName has just
            // counted is given back and the entry keeps its place.
            if (mySubData->myData(i) == data)
            {
                releaseName(key);
                return;
            }
            // The old entry is removed and the new one appended, so the position changes:
            // replacing b in a, b, c leaves a, c, b. Indexes taken before the call may no longer
            // fit.
            removeSubData(i);
            break;
        }
    }
    else
    {
        usename.harden(name);
        createUniqueSubDataName(data, usename);
    }

    SIM_Data *attach = const_cast<SIM_Data *>(data);
    if (data->getIsAlternateRepresentation())
    {
        // A derived item records a single parent in myAltParent, so two holders cannot share it.
        // One that is already held stays with its holder and this item gets a copy.
        if (shared)
        {
            SIM_Data *copy = getEngine().newData(data->getDataType());
            if (!copy || !copy->getIsAlternateRepresentation())
            {
                if (copy)
                    getEngine().deleteData(copy);
                if (key)
                    releaseName(key);
                return;
            }
            // Calls the subclass copy directly, which brings the contents over without the reset
            // and the sharing of sub-data that makeEqual adds.
            copy->makeEqualSubclass(data);
            copy->copyCreationInfoFrom(data);
            attach = copy;
        }
        // With the parent recorded and the mark set, the next initAlternateRepresentation builds
        // the contents from this item.
        attach->myAltParent = this;
        attach->myNeedsInitialization = true;
    }
    if (!mySubData)
        mySubData = new SubData();
    attach->incrementReferenceCount();
    mySubData->myData.append(attach);
    if (!key)
        key = internName(usename.nonNullBuffer());
    mySubData->myNames.append(key);
    // Runs after both arrays have the entry, so a subclass hook that looks the name up finds it.
    setNamedSubDataSubclass(key, attach);
}

SIM_Data *
SIM_Data::createNamedSubData(const char *path, const char *datatype, int flags)
{
    if (!path || !*path || !datatype || !*datatype)
        return nullptr;
    const SIM_Engine &engine = getEngine();
    // A unique name replaces nothing, so there is no existing entry to look for.
    const SIM_Data *existing =
        (flags & SIM_SUBDATA_UNIQUE_NAME) ? nullptr : getConstNamedSubData(path);
    // An entry of the wanted type is handed back through getNamedSubData, which makes it and the
    // levels above it modifiable for the caller. An entry of another type goes on to be replaced.
    if (existing && (flags & SIM_SUBDATA_RETURN_EXISTING) &&
        existing->getConstPointerToType(datatype))
        return getNamedSubData(path);

    // The entry being replaced stays until its replacement exists.
    SIM_Data *data = engine.newData(datatype);
    if (!data)
        return nullptr;
    if (!data->getConstPointerToType(datatype))
    {
        engine.deleteData(data);
        return nullptr;
    }
    if (existing)
    {
        if (flags & SIM_SUBDATA_COPY_REPLACED)
        {
            // Contents are taken over before the removal below, which may delete the old item.
            data->makeEqual(existing, SIM_SUBDATA_CLEAR_AND_SHARE);
            data->copyCreationInfoFrom(existing);
        }
        removeNamedSubData(path);
    }
    setNamedSubData(path, data, flags);
    // Nobody took a reference, so the attachment was refused and the new item would be left
    // without an owner.
    if (data->getReferenceCount() == 0)
    {
        engine.deleteData(data);
        return nullptr;
    }
    return data;
}

void
SIM_Data::createUniqueSubDataName(const SIM_Data *data, UT_String &name) const
{
    UT_String idtext;
    if (data)
        data->getUniqueId().getString(idtext);
    // The id of the item becomes part of the name: "Geo" turns into "Geo_" followed by the id's
    // text, so different items get different names from the same base.
    std::string text(name.nonNullBuffer());
    text += "_";
    text += idtext.nonNullBuffer();
    name.harden(text.c_str());
    // Quick way out: if the whole process has no use of the name, or this item has no sub-data,
    // there can be no clash here.
    if (getSubDataNameCount(name) <= 0 || getNumSubData() == 0)
        return;
    bool first = true;
    // A clash arises, for example, when the same item is attached twice under one base name. The
    // first repeat gets "_1" at its end, and after that the number is raised until the name is
    // free among this item's sub-data.
    while (findSubDataIndex(name) >= 0)
    {
        if (first)
        {
            std::string s(name.nonNullBuffer());
            s += "_1";
            name.harden(s.c_str());
            first = false;
        }
        else
            name.incrementNumberedName();
    }
}

void
SIM_Data::removeSubData(int index)
{
    if (index < 0 || index >= getNumSubData())
        return;
    const char *name = mySubData->myNames(index);
    SIM_Data *data = mySubData->myData(index);
    // The hook runs while the entry is still listed, so a subclass can still look up what is about
    // to go.
    removeNamedSubDataSubclass(name);
    mySubData->myData.removeAt(index);
    mySubData->myNames.removeAt(index);
    if (mySubData->myData.entries() == 0)
    {
        // The arrays exist for items with sub-data; when the last entry goes, the block goes too
        // and mySubData is null again.
        delete mySubData;
        mySubData = nullptr;
    }
    // Dropped after the entry has left the arrays, because this may delete the item and set off
    // further calls. The name is released last of all, since the pointer is the table's own key.
    data->decrementReferenceCount();
    releaseName(name);
}

void
SIM_Data::removeNamedSubData(const char *path)
{
    if (path && *path && !std::strchr(path, '/'))
    {
        const int i = findSubDataIndex(path);
        if (i >= 0)
            removeSubData(i);
        return;
    }
    SIM_Data *cur = this;
    std::string name;
    const char *rest = path;
    while (cur)
    {
        if (!splitPath(rest, name, rest))
            return;
        int i = cur->findSubDataIndex(name.c_str());
        if (i < 0)
            return;
        if (!*rest)
        {
            cur->removeSubData(i);
            return;
        }
        // The levels above the entry are made modifiable, so the removal does not show in other
        // trees that share them.
        cur = cur->getSubData(i);
    }
}

void
SIM_Data::clearAllSubData()
{
    if (!mySubData)
        return;
    // The counts to lower lie anywhere in memory: all are asked for at once.
    for (unsigned i = 0; i < mySubData->myData.entries(); ++i)
        mySubData->myData(i)->prefetch();
    // The hooks run for the whole list before anything is released, so a subclass sees its
    // sub-data intact during these calls.
    for (int i = 0; i < getNumSubData(); ++i)
        removeNamedSubDataSubclass(mySubData->myNames(i));
    SubData *old = mySubData;
    // The list is taken off the item before the counts fall. Deleting a child can run other code,
    // and if that comes back to this item it finds no sub-data rather than a half-released list.
    mySubData = nullptr;
    for (unsigned i = 0; i < old->myData.entries(); ++i)
    {
        old->myData(i)->decrementReferenceCount();
        releaseName(old->myNames(i));
    }
    delete old;
}

void
SIM_Data::moveNamedSubData(const char *oldpath, const char *newpath)
{
    // Equal paths must stop here: attaching would change nothing, and the removal at the end would
    // then drop the entry.
    if (!oldpath || !newpath || std::strcmp(oldpath, newpath) == 0)
        return;
    const SIM_Data *data = getConstNamedSubData(oldpath);
    if (!data)
        return;
    HoldData hold(data);
    setNamedSubData(newpath, data, 0);
    removeNamedSubData(oldpath);
}

void
SIM_Data::changeSubData(int index, SIM_Data *olddata, SIM_Data *newdata)
{
    // The entry must still be the one the caller means, and newdata must not have this item below
    // it, or the tree would become a loop.
    if (index < 0 || index >= getNumSubData() || !newdata ||
        mySubData->myData(index) != olddata || isInSubtreeOf(newdata))
        return;
    const char *name = mySubData->myNames(index);
    removeNamedSubDataSubclass(name);
    // Swaps the item in place: index and name stay as they are, so the name's count needs no
    // change. The new reference is taken before the old one is given up.
    newdata->incrementReferenceCount();
    mySubData->myData(index) = newdata;
    olddata->decrementReferenceCount();
    setNamedSubDataSubclass(name, newdata);
}

// ---------------------------------------------------------------------------
// Walks

void
SIM_Data::runWalk(SIM_ConstDataArray *constresult, SIM_DataArray *result, UT_StringArray *names,
                  const SIM_DataFilter &filter, const char *startfrom,
                  const SIM_DataFilter &recursefilter) const
{
    const bool hasstart = startfrom && *startfrom;
    // The walk covers what lies below the start item, and paths are relative to it. A start path
    // that is not found leaves the result empty.
    const SIM_Data *start = hasstart ? getConstNamedSubData(startfrom) : this;
    if (!start)
        return;

    // One level of the walk, kept on an explicit stack instead of a recursive call. The frames
    // from bottom to top trace the way from the start to the item being looked at.
    struct Frame
    {
        const SIM_Data *myItem;
        SIM_Data *myModifiable; // the same item made modifiable, once known
        int myIndex;
        bool myChildrenDone;
        size_t myPathLength; // path length where this level's names start
    };
    std::vector<Frame> stack;
    stack.push_back({start, nullptr, 0, false, 0});
    std::string path;
    bool modstartdone = false;
    SIM_Data *self = const_cast<SIM_Data *>(this);

    while (!stack.empty() && stack.back().myItem)
    {
        Frame &top = stack.back();
        const SIM_Data *p = top.myItem;
        if (top.myIndex < p->getNumSubData())
        {
            const SIM_Data *c = p->getConstSubData(top.myIndex);
            path.resize(top.myPathLength);
            path += p->getSubDataName(top.myIndex);
            // An item comes up twice when it has children to visit: the first time its level is
            // pushed, the second time, with myChildrenDone set, it is tested itself. Children
            // therefore come before their parent in the result.
            if (recursefilter.acceptData(c, path.c_str()) && !top.myChildrenDone && c &&
                c->getNumSubData() > 0)
            {
                // With "a" as the present path, the new level starts at length 2, just after "a/".
                // Its names are written from there, giving "a/b" and then "a/c".
                path += '/';
                top.myChildrenDone = true;
                // Adding a frame may move the others in memory, so top must not be used past this
                // point.
                stack.push_back({c, nullptr, 0, false, path.size()});
                continue;
            }
            if (constresult && filter.acceptData(c, path.c_str()))
            {
                constresult->append(c);
                if (names)
                    names->append(path.c_str());
            }
            else if (result && filter.acceptData(c, path.c_str()))
            {
                // Nothing is made modifiable until the first item is accepted, so a walk without a
                // match copies nothing.
                if (!modstartdone)
                {
                    stack[0].myModifiable = hasstart ? self->getNamedSubData(startfrom) : self;
                    modstartdone = true;
                }
                SIM_Data *m = stack[0].myModifiable;
                // Goes down from the start again and makes each level modifiable, ending at the
                // accepted item. A shared level is replaced by a copy on the way, so the frames
                // are pointed at the new items and the walk continues in the tree that now belongs
                // to this holder.
                for (size_t level = 0; m && level < stack.size(); ++level)
                {
                    stack[level].myModifiable = m;
                    stack[level].myItem = m;
                    m = m->getSubData(stack[level].myIndex);
                    if (m && level + 1 < stack.size())
                        stack[level + 1].myItem = m;
                }
                if (!m)
                    return;
                result->append(m);
                if (names)
                    names->append(path.c_str());
            }
            Frame &cur = stack.back();
            path.resize(cur.myPathLength);
            ++cur.myIndex;
            // The next sibling has not had its children visited yet.
            cur.myChildrenDone = false;
        }
        else
        {
            stack.pop_back();
            if (!stack.empty())
                path.resize(stack.back().myPathLength);
        }
    }
}

void
SIM_Data::filterConstSubData(SIM_ConstDataArray &result, UT_StringArray *names,
                             const SIM_DataFilter &filter, const char *startfrom,
                             const SIM_DataFilter &recursefilter) const
{
    runWalk(&result, nullptr, names, filter, startfrom, recursefilter);
}

void
SIM_Data::filterSubData(SIM_DataArray &result, UT_StringArray *names,
                        const SIM_DataFilter &filter, const char *startfrom,
                        const SIM_DataFilter &recursefilter)
{
    runWalk(nullptr, &result, names, filter, startfrom, recursefilter);
}

const SIM_Data *
SIM_Data::getNthConstSubData(UT_String *path, const SIM_DataFilter &filter, int n,
                             const char *startfrom, const SIM_DataFilter &recursefilter) const
{
    // The wrapped filter picks the item out during the ordinary walk, so the wanted one is the
    // first in the list. Names are gathered just when the caller asked for a path.
    SIM_DataFilterNth nth(filter, n);
    SIM_ConstDataArray found;
    UT_StringArray names;
    filterConstSubData(found, path ? &names : nullptr, nth, startfrom, recursefilter);
    if (found.entries() == 0)
        return nullptr;
    if (path)
        path->harden(names(0));
    return found(0);
}

SIM_Data *
SIM_Data::getNthSubData(UT_String *path, const SIM_DataFilter &filter, int n,
                        const char *startfrom, const SIM_DataFilter &recursefilter)
{
    // Goes through the modifiable walk, so the item found and the levels above it are made
    // modifiable for the caller.
    SIM_DataFilterNth nth(filter, n);
    SIM_DataArray found;
    UT_StringArray names;
    filterSubData(found, path ? &names : nullptr, nth, startfrom, recursefilter);
    if (found.entries() == 0)
        return nullptr;
    if (path)
        path->harden(names(0));
    return found(0);
}

void
SIM_Data::forEachConstSubData(SIM_EachDataCallback &callback, const SIM_DataFilter &filter,
                              const char *startfrom, const SIM_DataFilter &recursefilter) const
{
    const bool needname = callback.callbackNeedsName();
    SIM_ConstDataArray found;
    UT_StringArray names;
    // The items are gathered before the first call, so a callback that adds or removes sub-data
    // does not disturb the walk itself.
    filterConstSubData(found, needname ? &names : nullptr, filter, startfrom, recursefilter);
    for (unsigned i = 0; i < found.entries(); ++i)
        callback.callbackConst(found(i), needname ? names((int)i).buffer() : nullptr);
}

void
SIM_Data::forEachSubData(SIM_EachDataCallback &callback, const SIM_DataFilter &filter,
                         const char *startfrom, const SIM_DataFilter &recursefilter)
{
    const bool needname = callback.callbackNeedsName();
    SIM_DataArray found;
    UT_StringArray names;
    filterSubData(found, needname ? &names : nullptr, filter, startfrom, recursefilter);
    // Names are passed on only to a callback that said it needs them; others receive null.
    for (unsigned i = 0; i < found.entries(); ++i)
        callback.callback(found(i), needname ? names((int)i).buffer() : nullptr);
}

// ---------------------------------------------------------------------------
// Interpolation

void
SIM_Data::interpolate(const SIM_Data *first, const SIM_Data *second, fpreal32 weight)
{
    const fpreal32 eps = 1e-5f;
    // The result is reset before it is filled, which would wipe a source that is this same item.
    // The work is done in a temporary item and copied back.
    if (first == this || second == this)
    {
        if (first == this && second == this)
            return;
        SIM_Data *temp = getEngine().newData(getDataType());
        if (!temp)
            return;
        // The reference keeps the temporary item alive through the work, and giving it up at the
        // end is what deletes it.
        temp->incrementReferenceCount();
        temp->interpolate(first, second, weight);
        makeEqual(temp, SIM_SUBDATA_CLEAR_AND_SHARE);
        temp->decrementReferenceCount();
        return;
    }
    if (!first && !second)
    {
        initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
        return;
    }
    // Written as a negated test, so a weight that is not a number also ends here and gives a copy
    // of the first item. Weights up to 0.00001 count as 0.
    if (!second || first == second || !(weight > eps))
    {
        makeEqual(first, SIM_SUBDATA_CLEAR_AND_SHARE);
        copyCreationInfoFrom(first);
        return;
    }
    // A weight of 0.999995 is within eps of 1 and gives a plain copy of the second item.
    if (!first || weight >= 1.0f - eps)
    {
        makeEqual(second, SIM_SUBDATA_CLEAR_AND_SHARE);
        copyCreationInfoFrom(second);
        return;
    }
    HoldData holdfirst(first);
    HoldData holdsecond(second);
    initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    myHookGuard = true;
    interpolateSubclass(first, second, weight);
    myHookGuard = false;
    // There is no middle way between two creators, so the nearer item's are taken; a weight of
    // exactly 0.5 takes the second's.
    copyCreationInfoFrom(weight < 0.5f ? first : second);
    for (int i = 0; i < first->getNumSubData() && i < second->getNumSubData(); ++i)
    {
        const char *name = first->getSubDataName(i);
        const SIM_Data *a = first->getConstSubData(i);
        int j = second->findSubDataIndex(name);
        const SIM_Data *b = j >= 0 ? second->getConstSubData(j) : nullptr;
        // Two different items of one name are blended into a new child. A child that is the same
        // on both sides, or that the second item lacks, is shared from the first as it is.
        if (a && b && a != b)
        {
            if (createNamedSubData(name, a->getDataType(), 0))
            {
                SIM_Data *mine = getNamedSubData(name);
                if (mine)
                    mine->interpolate(a, b, weight);
            }
        }
        else
            setNamedSubData(name, a, 0);
    }
}

void
SIM_Data::interpolateSubclass(const SIM_Data *first, const SIM_Data *second, fpreal32 weight)
{
    // The option set is put aside while the nearer item is copied, so that the base copy leaves
    // the options alone. They are put back and blended value by value afterwards.
    SIM_Options *opts = myOptions;
    myOptions = nullptr;
    // A weight of 0.4 copies the first item and 0.5 the second. The small margin makes 0.499995
    // count as one half too.
    makeEqualSubclass(weight - 0.5f < -1e-5f ? first : second);
    myOptions = opts;
    if (myOptions && first->myOptions && second->myOptions)
        myOptions->interpolate(*first->myOptions, *second->myOptions, weight);
}

void
SIM_Data::interpolateSubData(const SIM_Data &first, const SIM_Data &second, fpreal32 weight,
                             const SIM_DataFilter &filter, const SIM_DataFilter &recursefilter)
{
    SIM_ConstDataArray items;
    UT_StringArray paths;
    first.filterConstSubData(items, &paths, filter, nullptr, recursefilter);
    for (int i = 0; i < paths.entries(); ++i)
    {
        // The paths come from the first item alone, so what only the second one has is not
        // visited.
        const SIM_Data *a = first.getConstNamedSubData(paths(i));
        const SIM_Data *b = second.getConstNamedSubData(paths(i));
        if (!a)
            continue;
        if (a != b)
        {
            // An entry of the right type is reused rather than replaced. When b is null,
            // interpolate falls back to a copy of a.
            SIM_Data *mine =
                createNamedSubData(paths(i), a->getDataType(), SIM_SUBDATA_RETURN_EXISTING);
            if (mine)
                mine->interpolate(a, b, weight);
        }
        else
            setNamedSubData(paths(i), a, 0);
    }
}

// ---------------------------------------------------------------------------
// Query and guide

const SIM_Query &
SIM_Data::getQueryObject() const
{
    // Made on the first request and kept until a change drops it, so a caller should not keep the
    // reference across modifications.
    if (!myQueryObject)
        myQueryObject = createQueryObject();
    if (!myQueryObject)
    {
        // Asked again while the query is being built.
        static const SIM_Query theEmptyQuery(nullptr);
        return theEmptyQuery;
    }
    return *myQueryObject;
}

SIM_Query *
SIM_Data::createQueryObject() const
{
    if (myBuildingQuery)
        return nullptr;
    myBuildingQuery = true;
    SIM_Query *query = createQueryObjectSubclass();
    // An empty query stands in when the subclass has none. A null would make getQueryObject try
    // again on each request.
    if (!query)
        query = new SIM_Query(nullptr);
    myBuildingQuery = false;
    return query;
}

void
SIM_Data::deleteQueryObjectIfNotBuilding() const
{
    // Deleting a query in the middle of its own construction would pull it away from the code that
    // is building it.
    if (myBuildingQuery)
        return;
    delete myQueryObject;
    myQueryObject = nullptr;
}

SIM_Guide *
SIM_Data::createGuideObject() const
{
    if (myBuildingGuide)
        return nullptr;
    myBuildingGuide = true;
    SIM_Guide *guide = createGuideObjectSubclass();
    OP_Node *creator = getCreatorNode();
    // Stamps the guide with the creator's parameter version, which getGuideGeometry compares later
    // to see whether the guide is out of date.
    if (guide && creator)
        guide->setNodeVersionParms(creator->getVersionParms());
    myBuildingGuide = false;
    return guide;
}

GU_DetailHandle
SIM_Data::getGuideGeometry(const SIM_RootData &root, const char *datapath, UT_DMatrix4 &xform,
                           const SIM_Time &t) const
{
    OP_Node *creator = getCreatorNode();
    // The creator's parameters have changed since the guide was made, so it is dropped and made
    // again below. The stored memory size included the guide and has to go with it.
    if (myGuideObject && creator &&
        creator->getVersionParms() != myGuideObject->getNodeVersionParms())
    {
        deleteGuideObjectIfNotBuilding();
        setNeedsToRecalculateMemorySize();
    }
    if (!myGuideObject)
        myGuideObject = createGuideObject();
    if (!myGuideObject)
        return GU_DetailHandle();
    GU_DetailHandle gdh = myGuideObject->getGuideGeometry(root, xform, t);
    const SIM_Object *object =
        static_cast<const SIM_Object *>(castConstPointerToType(&root, "SIM_Object"));
    // The extra placement applies only when the root is an object and this item was attached to
    // geometry as a derived item.
    if (!gdh.isNull() && object && castConstPointerToType(myAltParent, "SIM_Geometry"))
    {
        // The geometry this guide shows is placed by its position.
        std::string geometrypath(datapath ? datapath : "");
        // Cuts the last name off to get the path of the geometry itself: "Geometry/Guide" becomes
        // "Geometry".
        size_t slash = geometrypath.rfind('/');
        if (slash != std::string::npos)
            geometrypath.resize(slash);
        UT_DMatrix4 placement;
        if (object->getPositionTransformForGeometry(geometrypath.c_str(), placement))
            xform *= placement;
    }
    return gdh;
}

void
SIM_Data::buildGuideOptions(SIM_Options &options, const SIM_Time &t) const
{
    const SIM_DopDescription *desc = myFactory ? myFactory->getDopDescription() : nullptr;
    if (!desc || !desc->getGuideTemplates())
        return;
    OP_Node *creator = getCreatorNode();
    // Without a creator node there are no parameters to evaluate, so the item's own options serve
    // as the guide options.
    if (!creator)
    {
        if (myOptions)
            options.merge(*myOptions);
        return;
    }
    for (const PRM_Template *tpl = desc->getGuideTemplates(); !tpl->isTerminator(); ++tpl)
    {
        const char *token = tpl->getToken();
        // A template without a token, or one the node has no parameter for, is passed over and its
        // option stays unset.
        int index = token ? creator->getParmIndex(token) : -1;
        if (index >= 0)
            options.setOptionFromTemplate(creator, *tpl, index, (fpreal32)t);
    }
}

bool
SIM_Data::buildGuideGeometry(const SIM_RootData &root, const GU_DetailHandle &gdh,
                             UT_DMatrix4 *xform, const SIM_Time &t) const
{
    // A guide that asks for its own geometry while it is being built is turned away here instead
    // of recursing.
    if (myBuildingGuide)
        return false;
    myBuildingGuide = true;
    // Set to identity first, so a subclass that does not place its guide leaves a usable
    // transform.
    if (xform)
        *xform = UT_DMatrix4(1.0);
    SIM_Options options;
    buildGuideOptions(options, t);
    // A missing "showguide" counts as shown; the guide is left out only when the option exists and
    // is off. The building mark must be cleared on this way out as well.
    if (options.hasOption("showguide") && !options.getOptionB("showguide"))
    {
        myBuildingGuide = false;
        return false;
    }
    buildGuideGeometrySubclass(root, options, gdh, xform, t);
    // The guide is part of the item's memory size, so the stored size no longer fits once geometry
    // has been built.
    setNeedsToRecalculateMemorySize();
    myBuildingGuide = false;
    return true;
}

void
SIM_Data::deleteGuideObjectIfNotBuilding() const
{
    if (myBuildingGuide)
        return;
    delete myGuideObject;
    myGuideObject = nullptr;
}

// ---------------------------------------------------------------------------
// Packets

void
SIM_Data::save(std::ostream &os) const
{
    UT_TaintCPIO cpio;
    // The packet carries the data type as its name, and readFilePacket checks a file's contents
    // against that name.
    if (cpio.open(os, getDataType().nonNullBuffer(), 0) != 0)
        return;
    saveSubclass(os);
    cpio.close(os);
}

bool
SIM_Data::load(UT_IStream &is)
{
    initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    return loadMadeData(is);
}

bool
SIM_Data::loadMadeData(UT_IStream &is)
{
    // Unlike load this does not reset the item, so it is meant for one that is still as it was
    // made. The guard keeps modification hooks quiet while the fields are being filled.
    myHookGuard = true;
    bool ok = loadSubclass(is);
    myHookGuard = false;
    return ok;
}

namespace
{
// A bytes buffer kept from packet to packet, trimmed when a large one was
// made in it.
const size_t theKeptBody = 1 << 20;

// The entry of an option packet whose body is made already: its header
// written whole, then the body.
bool
writeOptionEntry(std::ostream &os, const char *name, const std::string &body)
{
    // The header states the body's length, which is why the body has to be complete before
    // anything is written.
    if (UT_CPIO::writeSizedHeader(os, name, body.size()) != 0)
        return false;
    os.write(body.data(), (std::streamsize)body.size());
    return !os.fail();
}
} // namespace

bool
SIM_Data::saveOptionPacket(std::ostream &os, const char *name, const SIM_Options *opts) const
{
    // Options too large to save leave the body empty.
    static thread_local std::string theBody;
    std::string &body = theBody;
    body.clear();
    if (opts)
        opts->appendSaved(name, body);
    const bool ok = writeOptionEntry(os, name, body);
    // A body buffer above 1 << 20, that is 1048576 bytes, is given back, so one large option set
    // does not keep its memory for the life of the thread. Smaller buffers are kept for the next
    // packet.
    if (body.capacity() > theKeptBody)
        std::string().swap(body);
    return ok;
}

bool
SIM_Data::loadOptionPacket(UT_IStream &is, const char *name, SIM_Options *opts) const
{
    // The usual packet, a named one holding exactly one saved set, is read
    // in place; any other the long way.
    const char *entry, *body;
    uint32 length;
    uint64 size;
    if (UT_CPIO::viewEntry(is, entry, length, body, size))
    {
        // A null or different name fails the load; the names must agree in length before their
        // bytes are compared.
        if (!name || std::strlen(name) != length || !UTsameBytes(name, entry, length))
            return false;
        // A caller without an option set just wants to get past the packet.
        if (!opts)
            return true;
        if (UT_Options::isSavedBinary(body, (size_t)size))
            return opts->loadBinary(name, body, (size_t)size);
        // The body is not in the form that can be read in place, so the stream goes back to the
        // start of the entry and the general reader below takes it from there.
        UT_CPIO::unwind(is, length, size);
    }
    UT_TaintCPIO cpio;
    if (cpio.openView(is, entry) != 0)
        return false;
    // A null name matches only an entry that has no name either.
    bool ok = (!name && !entry) || (name && entry && UTsameText(name, entry));
    if (ok && opts)
        ok = opts->load(name, is);
    cpio.close(is);
    return ok;
}

bool
SIM_Data::loadBasePacket(UT_IStream &is, SIM_Options &base, std::string &bytes, bool &valid,
                         bool &reread)
{
    reread = false;
    // Items mostly repeat the packet read last: while the bytes are the
    // same (compared in the stream's window), so are the values the set
    // holds.  Otherwise the packet is read as loadOptionPacket reads it.
    const char *entry, *body;
    uint32 length;
    uint64 size;
    if (UT_CPIO::viewEntry(is, entry, length, body, size))
    {
        // The length 8 is that of "SIM_Data". With equal bytes the values already in base are
        // right and parsing can be left out.
        if (length == 8 && UTsameBytes(entry, "SIM_Data", 8) && valid && size > 0 &&
            size == bytes.size() && std::memcmp(body, bytes.data(), (size_t)size) == 0)
            return true;
        UT_CPIO::unwind(is, length, size);
    }
    UT_TaintCPIO cpio;
    if (cpio.openView(is, entry) != 0)
        return false;
    bool ok = entry && UTsameText("SIM_Data", entry);
    if (ok)
    {
        // The position is kept because viewing the body moves the stream past it, and a body that
        // turns out to be new has to be read again from here.
        const int64 start = is.tellg();
        const int64 length = cpio.getBodyLength();
        const char *body = length > 0 ? is.viewBytes(length) : nullptr;
        if (!body || !valid || (size_t)length != bytes.size() ||
            std::memcmp(body, bytes.data(), (size_t)length) != 0)
        {
            // Marked as not valid before loading starts: if the load fails, the next call must not
            // take base for the values of these bytes.
            valid = false;
            // Tells the caller that values taken out of base earlier are out of date.
            reread = true;
            if (body)
            {
                bytes.assign(body, (size_t)length);
                ok = is.seekg(start, 0);
            }
            ok = ok && base.load("SIM_Data", is);
            // Without a view of the body there are no bytes to compare with later, so the next
            // packet has to be read in full.
            valid = ok && body;
        }
    }
    cpio.close(is);
    return ok;
}

void
SIM_Data::saveSubclass(std::ostream &os) const
{
    // Data files hold an item's options and nothing about its creator or sub-data. saveToFile sets
    // this flag around its call of save.
    if (myDoingSimplifiedSaveLoad)
    {
        if (myOptions)
            saveOptionPacket(os, "SIM_Options", myOptions);
        return;
    }
    // The sub-data lie anywhere in memory: all are asked for at once.
    const int numsub = getNumSubData();
    for (int i = 0; i < numsub; ++i)
    {
        const SIM_Data *d = mySubData->myData(i);
        __builtin_prefetch(d);
        __builtin_prefetch(&d->getUniqueId());
    }
    // Alternate representations that cannot be saved are left out.
    bool smallskip[32];
    std::vector<bool> largeskip;
    if (numsub > 32)
        largeskip.resize((size_t)numsub);
    int count = 0;
    for (int i = 0; i < numsub; ++i)
    {
        const SIM_Data *d = mySubData->myData(i);
        // Decided once and remembered, because the count in the first packet must agree with the
        // number of entries written below. Up to 32 answers fit in the fixed array, which avoids
        // an allocation for the usual small item.
        const bool skip = d->getIsAlternateRepresentation() && !d->getCanBeSavedToDisk();
        if (numsub > 32)
            largeskip[(size_t)i] = skip;
        else
            smallskip[i] = skip;
        if (!skip)
            ++count;
    }
    // The creator is written as a path and not as its id; loadSubclass looks the node up again by
    // that path.
    UT_String creator("");
    if (OP_Node *node = getCreatorNode())
        node->getFullPath(creator);

    // Items mostly share these values (no creator, one time): the packet
    // of the last ones is written again while they repeat.  Set anew for
    // other values, the set keeps its slots and their order.
    struct BasePacket
    {
        SIM_Options mySet;
        bool myValid = false;
        std::string myCreator;
        int myIndex = 0;
        uint32 myTimeBits = 0;
        int myCount = 0;
        std::string myBody;
    };
    static thread_local BasePacket theLast;
    BasePacket &last = theLast;
    const fpreal32 time = (fpreal32)myCreationTime;
    uint32 timebits;
    // Times are compared by their bits: 0 and -0 count as different, and a value that is not a
    // number equals itself, so the kept packet matches exactly what would be written.
    std::memcpy(&timebits, &time, sizeof(timebits));
    if (!last.myValid || last.myIndex != myCreatorIndex || last.myTimeBits != timebits ||
        last.myCount != count || last.myCreator != creator.nonNullBuffer())
    {
        SIM_Options &base = last.mySet;
        base.setOptionS("creatorid", creator.nonNullBuffer());
        base.setOptionI("creatorindex", myCreatorIndex);
        base.setOptionF("creationtime", time);
        base.setOptionI("numsubdata", count);
        last.myBody.clear();
        base.appendSaved("SIM_Data", last.myBody);
        last.myCreator = creator.nonNullBuffer();
        last.myIndex = myCreatorIndex;
        last.myTimeBits = timebits;
        last.myCount = count;
        last.myValid = true;
    }
    writeOptionEntry(os, "SIM_Data", last.myBody);

    // Each entry holds the 16 bytes of the item's unique id.
    for (int i = 0; i < numsub; ++i)
    {
        if (numsub > 32 ? largeskip[(size_t)i] : smallskip[i])
            continue;
        if (UT_CPIO::writeSizedHeader(os, mySubData->myNames(i), 16) != 0)
            continue;
        // The sub-data's own contents are not part of this packet. The id is enough for
        // loadSubclass to ask the engine for the item.
        mySubData->myData(i)->getUniqueId().writeBinary(os);
    }
    if (myOptions)
        saveOptionPacket(os, "SIM_Options", myOptions);
}

bool
SIM_Data::loadSubclass(UT_IStream &is)
{
    // A data file holds the options alone, so there is no base packet or sub-data entry to read.
    if (myDoingSimplifiedSaveLoad)
        return myOptions ? loadOptionPacket(is, "SIM_Options", myOptions) : true;

    // One set per thread, read over again: items of a file share its
    // names, so each packet's values are set in place.  Loaded in place,
    // the set keeps its slots from item to item: each value is looked for
    // where it was last time before by name.  The sub-data entries of an
    // item are gathered in the same place.
    struct Entry
    {
        size_t myNameAt;  // in names; npos for no name
        bool myHasId;
        UT_Guid myId;
        SIM_Data *myData;
    };
    struct Scratch
    {
        SIM_Options myBase;
        // The place of each of the four values in the set, with -1 for not yet found.
        int mySlots[4] = {-1, -1, -1, -1};
        std::vector<Entry> myEntries;
        std::string myNames;
        // Set while an item's entries are attached (attaching could load
        // another item): a load meanwhile gathers its own.
        bool myInUse = false;
        // The body of the "SIM_Data" packet last read into myBase.
        std::string myBaseBytes;
        bool myBaseValid = false;
        // What myBase holds, taken out of it once per packet read.
        bool myValuesKnown = false;
        const char *myCreator = nullptr;
        int myIndex = 0;
        fpreal64 myTime = 0;
        int64 myCount = 0;
    };
    // Reached once per call: the compiler would otherwise ask for the
    // thread's copy at every use.
    static thread_local Scratch theScratch;
    Scratch &scratch = *[]() __attribute__((noinline)) { return &theScratch; }();
    SIM_Options &base = scratch.myBase;
    int *const theSlots = scratch.mySlots;
    bool reread = false;
    if (!loadBasePacket(is, scratch.myBase, scratch.myBaseBytes, scratch.myBaseValid, reread))
        return false;
    bool ok = true;
    const SIM_Engine &engine = getEngine();
    if (reread)
        scratch.myValuesKnown = false;

    auto entryAt = [&base](int &slot, const char *name) -> const UT_OptionEntry * {
        // The remembered slot is used when it still has the right name. Otherwise the options are
        // searched and the slot updated; it stays -1 when the name is not there.
        const char *at = base.getOptionName(slot);
        if (!at || !UTsameText(at, name))
        {
            slot = -1;
            for (int i = 0; i < base.getNumOptions(); ++i)
                if (UTsameText(base.getOptionName(i), name))
                {
                    slot = i;
                    break;
                }
        }
        return base.getOptionEntry(slot);
    };
    auto intAt = [&](int &slot, const char *name) -> int64 {
        const UT_OptionEntry *e = entryAt(slot, name);
        // A value stored as another type goes through the set's own conversion by name.
        return e && e->getType() == UT_OPTION_INT ? static_cast<const UT_OptionInt *>(e)->getValue()
                                                  : base.getOptionI(name);
    };
    // Items mostly repeat the last packet: its values are taken out again
    // only when it was read anew.
    if (!scratch.myValuesKnown)
    {
        const UT_OptionEntry *path = entryAt(theSlots[0], "creatorid");
        // Points into the option set itself, so it holds good as long as the set is not read
        // again. A reread clears myValuesKnown, and the pointer is then taken anew.
        scratch.myCreator = path && path->getType() == UT_OPTION_STRING
                                ? static_cast<const UT_OptionString *>(path)->getValue().buffer()
                                : nullptr;
        scratch.myIndex = (int)intAt(theSlots[1], "creatorindex");
        const UT_OptionEntry *when = entryAt(theSlots[2], "creationtime");
        scratch.myTime = when && when->getType() == UT_OPTION_FPREAL
                             ? static_cast<const UT_OptionFpreal *>(when)->getValue()
                             : base.getOptionF("creationtime");
        scratch.myCount = intAt(theSlots[3], "numsubdata");
        scratch.myValuesKnown = true;
    }
    const char *creator = scratch.myCreator;
    // Stays -1 when the path is empty, the engine has no owner or the node cannot be found.
    myCreatorId = -1;
    if (OP_Node *owner = engine.getOwner())
    {
        OP_Node *node = creator && *creator ? owner->findNode(creator) : nullptr;
        if (node)
            myCreatorId = node->getUniqueId();
    }
    myCreatorIndex = scratch.myIndex;
    myCreationTime = scratch.myTime;
    int64 count = scratch.myCount;

    // The entries are read first and their ids' places in the engine's
    // table fetched, then looked up and attached in order.  Every entry
    // takes bytes: a failed open means the stream is used up (and failed),
    // so a count larger than the data ends there.
    const bool nested = scratch.myInUse;
    std::vector<Entry> ownentries;
    std::string ownnames;
    std::vector<Entry> &entries = nested ? ownentries : scratch.myEntries;
    std::string &names = nested ? ownnames : scratch.myNames;
    entries.clear();
    names.clear();
    scratch.myInUse = true;
    // One reader serves every entry in turn.
    UT_TaintCPIO cpio;
    // Copied into each entry: a made id would take a number for nothing.
    static const UT_Guid theBlank;
    for (int64 i = 0; i < count; ++i)
    {
        // The usual entry, a name and an id, is read in place.
        const char *name, *body;
        uint32 length;
        if (UT_CPIO::viewSizedEntry(is, 16, name, length, body))
        {
            // The name is kept as an offset, since names may move in memory while it grows. Each
            // name ends in its own zero byte: after "ab" at offset 0, the next one starts at 3.
            Entry e{names.size(), true, theBlank, nullptr};
            names.append(name, length).push_back('\0');
            e.myId.readBinary((const unsigned char *)body);
            sim_LoadedIds::prefetch(engine, e.myId, false);
            entries.push_back(e);
            continue;
        }
        if (cpio.openView(is, name) != 0)
            break;
        // An entry without a readable 16-byte id is still recorded, but it has no item to look up
        // and attaches nothing.
        Entry e{std::string::npos, false, theBlank, nullptr};
        if (name)
        {
            e.myNameAt = names.size();
            names.append(name).push_back('\0');
        }
        if (cpio.getBodyLength() == 16)
        {
            bool read = e.myId.readBinary(is);
            // Keeps the first failure: a later id that reads well does not turn the result back to
            // true.
            if (ok)
                ok = read;
            e.myHasId = read;
            if (read)
                sim_LoadedIds::prefetch(engine, e.myId, false);
        }
        cpio.close(is);
        entries.push_back(e);
    }
    // Room for them all at once rather than growing entry by entry.
    if (!entries.empty())
    {
        if (!mySubData)
            mySubData = new SubData();
        const unsigned want = mySubData->myData.entries() + (unsigned)entries.size();
        if (mySubData->myData.capacity() < want)
            mySubData->myData.resize(want);
        if (mySubData->myNames.capacity() < want)
            mySubData->myNames.resize(want);
    }
    // Every entry's item is looked up first and all of them are fetched at
    // once: they lie anywhere in memory.  One is looked up again at its turn
    // only when an attach before it removed an entry, which may have freed
    // it; an attach that only appends frees nothing.
    for (Entry &e : entries)
    {
        e.myData = e.myHasId ? sim_LoadedIds::find(engine, e.myId) : nullptr;
        if (e.myData)
            e.myData->prefetch();
    }
    bool found = true;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry &e = entries[i];
        SIM_Data *data = found ? e.myData : e.myHasId ? sim_LoadedIds::find(engine, e.myId) : nullptr;
        if (data)
        {
            // The number of sub-data before and after tells whether the attachment merely
            // appended.
            const int before = getNumSubData();
            // Attaching marks a derived item as needing to be built. The loaded item may be
            // complete already, so its former mark is put back afterwards.
            bool needsinit = data->myNeedsInitialization;
            setNamedSubData(e.myNameAt == std::string::npos ? nullptr : names.c_str() + e.myNameAt,
                            data, 0);
            data->myNeedsInitialization = needsinit;
            // A name that occurs twice replaces the earlier entry, so the count does not grow by
            // one. From then on the pointers found in advance may be stale, and later entries are
            // looked up by id again.
            found = found && getNumSubData() == before + 1;
        }
    }
    // Restores the state found on entry, so a nested load does not free the gathering place that
    // the outer one is still using.
    scratch.myInUse = nested;
    // The options follow the sub-data entries, in the order saveSubclass writes them, and are not
    // tried after an id failed to read.
    if (myOptions && ok)
        ok = loadOptionPacket(is, "SIM_Options", myOptions);
    return ok;
}

// ---------------------------------------------------------------------------
// Data files

namespace
{
bool
refusesDataFile(const SIM_Data &data)
{
    // Objects and relationships cannot be stored as single data files, in either direction.
    return !data.getCanBeSavedToDisk() || data.getIsOfType("SIM_Object") ||
           data.getIsOfType("SIM_Relationship");
}
} // namespace

bool
SIM_Data::saveToFile(const char *filename) const
{
    if (!filename || refusesDataFile(*this))
        return false;
    FS_Writer writer(filename);
    std::ostream *os = writer.getStream();
    if (!os || os->fail() || os->bad())
        return false;

    // The packet is made in memory first, because its length is written ahead of it.
    UT_OStrStream packet;
    // Limits the packet to the options for this one call; it must be cleared again or later
    // ordinary saves would leave out the sub-data.
    myDoingSimplifiedSaveLoad = true;
    save(packet);
    myDoingSimplifiedSaveLoad = false;
    const int64 length = (int64)packet.pcount();
    const char *bytes = packet.str();

    UT_Interrupt *interrupt = UTgetInterrupt();
    if (!interrupt->opStart("Writing simulation data to file"))
    {
        interrupt->opEnd();
        writer.abandon();
        // Asking for the text froze the stream's buffer; unfreezing lets the stream release it.
        packet.freeze(false);
        return false;
    }
    // The string writer reads errno: start from a clean one.
    errno = 0;
    // The length is stored in 32 signed bits, so a longer packet is refused. The type name goes in
    // front of the compressed part, where getDataTypeFromFile can read it without unpacking.
    bool ok = length <= 0x7fffffff && getDataType().save(*os, true);
    if (ok)
    {
        sim_GZipStreamBuf gzbuf(*os);
        std::ostream out(&gzbuf);
        int32 len32 = (int32)length;
        // The lowest byte comes first: a length of 300, or 0x12c, is written as 2c 01 00 00.
        char lenbytes[4];
        // Little-endian, as the file format has it.
        for (int b = 0; b < 4; ++b)
            lenbytes[b] = (char)(((uint32)len32 >> (8 * b)) & 0xff);
        out.write(lenbytes, 4);
        out.write(bytes, (std::streamsize)length);
        // Finishing the compressed data can fail as well, so its result counts along with the
        // state of the stream.
        ok = gzbuf.finish() && out.good();
    }
    packet.freeze(false);
    // A write that did not reach the file leaves the old file as it was.
    if (!ok)
        writer.abandon();
    else if (!writer.close())
        ok = false;
    interrupt->opEnd();
    return ok;
}

bool
SIM_Data::readFilePacket(UT_IStream &packet)
{
    UT_TaintCPIO cpio;
    UT_String name;
    // The packet must bear this item's own type name; otherwise the item is left untouched.
    if (cpio.open(packet, name) != 0 || getDataType() != name.nonNullBuffer() ||
        !name.buffer())
        return false;
    initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    myHookGuard = true;
    bool ok = loadSubclass(packet);
    myHookGuard = false;
    // A packet that cannot be closed properly makes the whole load fail, even if the options were
    // read.
    if (cpio.close(packet) != 0)
        ok = false;
    return ok;
}

bool
SIM_Data::loadFromFile(const char *filename)
{
    if (!filename || refusesDataFile(*this))
        return false;
    FS_Reader reader(filename);
    UT_IStream *is = reader.getStream();
    if (!is || !is->isGood())
        return false;
    UT_String type;
    // The type stands uncompressed at the start of the file, so a file of another type is turned
    // down before anything is unpacked.
    if (!is->readString(type, true) || !type.buffer() || getDataType() != type)
        return false;

    UT_IGZStream gz(*is);
    unsigned char lenbytes[4];
    if (gz.bread(reinterpret_cast<char *>(lenbytes), 4) != 4)
        return false;
    uint32 ulen = 0;
    for (int b = 0; b < 4; ++b)
        ulen |= (uint32)lenbytes[b] << (8 * b);
    // Values above 0x7fffffff turn negative here and are refused together with 0 by the next test.
    int32 length = (int32)ulen;
    if (length < 1)
        return false;
    // Confines the packet reader to the stated length, so it cannot run on into whatever follows.
    std::unique_ptr<UT_IStream> packet(gz.getSubStream(gz.tellg(), length));
    if (!packet)
        return false;

    // Read into a new item so that a bad file leaves this one as it was.
    const SIM_Engine &engine = getEngine();
    SIM_Data *temp = engine.newData(getDataType());
    if (!temp)
        return false;
    temp->incrementReferenceCount();
    temp->myDoingSimplifiedSaveLoad = true;
    bool ok = temp->readFilePacket(*packet);
    temp->myDoingSimplifiedSaveLoad = false;
    if (ok)
    {
        // Happens only after the whole packet was read. It goes through the usual reset, so caches
        // of the former contents are dropped too.
        makeEqual(temp, SIM_SUBDATA_CLEAR_AND_SHARE);
        // The option set is exactly what the file held.
        if (myOptions && temp->myOptions)
            *myOptions = *temp->myOptions;
    }
    // Gives up the one reference held on the temporary item, which deletes it whether or not the
    // load went well.
    temp->decrementReferenceCount();
    return ok;
}

bool
SIM_Data::getDataTypeFromFile(const char *filename, UT_String &datatype)
{
    // Cleared before the tests, so an early return leaves an empty type and not the caller's
    // former text.
    datatype.harden("");
    if (!filename)
        return false;
    FS_Reader reader(filename);
    UT_IStream *is = reader.getStream();
    if (!is || !is->isGood())
        return false;
    return is->readString(datatype, true);
}

// ---------------------------------------------------------------------------
// Statics

const PRM_Template *
SIM_Data::getEmptyTemplateList()
{
    // The list is a lone default template, which serves as the terminator that loops over
    // templates stop at.
    static const PRM_Template theEmptyList[] = {PRM_Template()};
    return theEmptyList;
}

const SIM_DopDescription *
SIM_Data::getEmptyDopDescription()
{
    // Made once and shared by the types that have no description of their own, with the empty list
    // as its parameters.
    static const SIM_DopDescription theEmpty(false, "", "", "", "", getEmptyTemplateList());
    return &theEmpty;
}
