#ifndef SIM_DATA_H
#define SIM_DATA_H

// Base of every piece of simulation data.  An item belongs to one engine,
// is made and destroyed by that engine's factory for its type, carries a
// unique id and is held by reference count: the release that takes the
// count below 1 deletes it.  Items hold a tree of named sub-data; asking
// for sub-data to modify copies a shared item one level deep (the copy
// shares the old item's own sub-data) and gives an unshared one a new id.
//
// Data types override the protected hooks ending in "Subclass", calling
// their base class's version first.

#include "SIM_Time.h"
#include "UT_ErrorSeverity.h"
#include "UT_Guid.h"
#include "UT_PtrArray.h"
#include "UT_String.h"

#include <iosfwd>
#include <string>

class CHOP_Node;
class COP2_Node;
class DOP_Node;
class GU_DetailHandle;
class OBJ_Node;
class OP_Node;
class POP_Node;
class PRM_Template;
class SIM_Data;
class SIM_DataFactory;
class SIM_DataFilter;
class SIM_DopDescription;
class SIM_EachDataCallback;
class SIM_Engine;
class SIM_Guide;
class SIM_Options;
class SIM_OptionsUser;
class SIM_Query;
class SIM_RootData;
class SOP_Node;
class UT_IStream;
class UT_StringArray;
class UT_SymbolTable;

template <typename T> class UT_Matrix4T;
// The double-precision 4x4 matrix, declared without its header.
typedef UT_Matrix4T<fpreal64> UT_DMatrix4;

// What initialize and makeEqual do with sub-data.
enum SIM_SubdataBehavior
{
    SIM_SUBDATA_CLEAR_AND_SHARE = 0, // release own, share the source's
    SIM_SUBDATA_SHARE = 1,           // keep own, share the source's
    SIM_SUBDATA_KEEP = 2             // keep own, take nothing
};

// Flags of createNamedSubData and setNamedSubData.
enum
{
    SIM_SUBDATA_RETURN_EXISTING = 0x01,
    SIM_SUBDATA_UNIQUE_NAME = 0x02,
    SIM_SUBDATA_COPY_REPLACED = 0x04
};

// Lists of data items (not owned).
typedef UT_PtrArray<SIM_Data *> SIM_DataArray;
typedef UT_PtrArray<const SIM_Data *> SIM_ConstDataArray;

class SIM_Data
{
public:
    // ---- identity ------------------------------------------------------------
    const SIM_Engine &getEngine() const;
    // The factory that made the item, its type name and its unique id.
    const SIM_DataFactory *getFactory() const { return myFactory; }
    const UT_String &getDataType() const { return getDataTypeSubclass(); }
    const UT_Guid &getUniqueId() const { return myUniqueId; }
    // Plain assignment; the engine's table is not touched.
    void setUniqueId(const UT_Guid &id) { myUniqueId = id; }

    // How many holders (parents, states, callers) keep the item alive.
    int getReferenceCount() const { return myReferenceCount; }
    // A hint ahead of reading the item: fetches its start and its count.
    void prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&myReferenceCount);
    }
    // Holds the item once more.
    void incrementReferenceCount() const
    {
        if (++myReferenceCount == 1 && myIsUnheld)
            noteHeld();
    }
    // The release that takes the count below 1 deletes the item.
    void decrementReferenceCount() const;
    // Drops one reference but never deletes (a purge deletes what nothing
    // holds afterwards).
    void decrementReferenceCountNoDelete() const;

    // The node id and output index that created the item (-1: none) and the time it was made
    // (s).
    int getCreatorId() const { return myCreatorId; }
    int getCreatorIndex() const { return myCreatorIndex; }
    const SIM_Time &getCreationTime() const { return myCreationTime; }
    // Takes the source's creator and creation time (null or itself: nothing).
    void copyCreationInfoFrom(const SIM_Data *source);
    void setCreationInfo(int creatorid, int creatorindex, const SIM_Time &t)
    {
        myCreatorId = creatorid;
        myCreatorIndex = creatorindex;
        myCreationTime = t;
    }

    // ---- nodes -------------------------------------------------------------------
    OP_Node *getCreatorNode() const;
    // The engine's owner node; node paths are resolved from the creator node, else from the
    // root.
    OP_Node *getOwnerNetwork() const;
    OP_Node *getNodePathsRelativeTo() const;
    // The node at the path (of that family for the typed lookups); null when there is none.
    // addinterest makes the engine hear of its changes.
    OP_Node *getOPNode(const char *path, bool addinterest) const;
    OP_Node *getOBJNode(const char *path, bool addinterest) const;
    OP_Node *getCHOPNode(const char *path, bool addinterest) const;
    SOP_Node *getSOPNode(const char *path, bool addinterest) const;
    POP_Node *getPOPNode(const char *path, bool addinterest) const;
    DOP_Node *getDOPNode(const char *path, bool addinterest) const;
    COP2_Node *getCOP2Node(const char *path, bool addinterest) const;

    // ---- selection and errors ------------------------------------------------
    bool getIsSelected() const { return mySelected; }
    // Selects the item, and whether selecting it stands for its object.
    void setIsSelected(bool selected) const { mySelected = selected; }
    bool getSelectionRepresentsObject() const { return mySelectionRepresentsObject; }
    void setSelectionRepresentsObject(bool v) { mySelectionRepresentsObject = v; }
    // Reports an error of the item to the engine (SIM_Engine::addError).
    void addError(const SIM_RootData *root, int code, const char *msg,
                  UT_ErrorSeverity severity) const;

    // ---- types ---------------------------------------------------------------------
    bool getIsOfType(const char *datatype) const;
    // The item as the named type (the pointer adjusted for that base class); null when it is
    // not one. The static forms take a null item.
    const void *getConstPointerToType(const char *datatype) const;
    void *getPointerToType(const char *datatype);
    static const void *castConstPointerToType(const SIM_Data *data, const char *datatype);
    static void *castPointerToType(SIM_Data *data, const char *datatype);

    // ---- life cycle and values ---------------------------------------------------
    void initialize(const SIM_SubdataBehavior &behavior);
    // Initialises as behavior says, then copies the source's values and (unless behavior keeps
    // its own) shares its sub-data.
    void makeEqual(const SIM_Data *source, const SIM_SubdataBehavior &behavior);
    // Sets the options the parameters give; initializeFromParmDefaults sets those of the type's
    // description.
    void setParameters(const SIM_Options &parms);
    void initializeFromParmDefaults();
    // Becomes first blended towards second by weight (0 first, 1 second).
    void interpolate(const SIM_Data *first, const SIM_Data *second, fpreal32 weight);
    void interpolateSubData(const SIM_Data &first, const SIM_Data &second, fpreal32 weight,
                            const SIM_DataFilter &filter, const SIM_DataFilter &recursefilter);
    // Tells the item (through its hook) that its value changed; nested calls are ignored.
    void handleModification(int code = -1);
    // The item's memory (bytes), and a request to count it again on the next engine total.
    int64 getMemorySize() const;
    void setNeedsToRecalculateMemorySize() const;

    // The item's option set, or null for a type without one.
    const SIM_Options *getOptionsPointer() const { return myOptions; }

    // ---- alternate representations --------------------------------------------
    bool getIsAlternateRepresentation() const;
    // An alternate representation that has to be rebuilt from its parent before use;
    // initAlternateRepresentation rebuilds it.
    bool getNeedsInitialization() const;
    void setNeedsInitialization(bool v) const { myNeedsInitialization = v; }
    void initAlternateRepresentation() const;
    // The named alternate representation of the type, made when missing; null when the name
    // holds another type or the type is not an alternate representation.
    SIM_Data *getOrCreateAlternateRepresentation(const char *name, const char *datatype) const;
    // The item an alternate representation is built from; null for others.
    const SIM_Data *getAlternateRepresentationParent() const { return myAltParent; }

    // ---- sub-data --------------------------------------------------------------------
    int getNumSubData() const;
    // A sub-data entry's name, and the index of a sub-data item (-1 when not one).
    const char *getSubDataName(int index) const;
    int getSubDataIndex(const SIM_Data *data) const;
    // A sub-data item by index, read-only or to modify (a shared one is copied one level deep
    // first).
    const SIM_Data *getConstSubData(int index) const;
    SIM_Data *getSubData(int index);
    // The same by a path of names ("a/b"); null when a step is missing.
    const SIM_Data *getConstNamedSubData(const char *path) const;
    SIM_Data *getNamedSubData(const char *path);

    // A new item of the type at the path, replacing what is there (flags:
    // SIM_SUBDATA_RETURN_EXISTING, UNIQUE_NAME, COPY_REPLACED); null for an empty path, an
    // unknown type or a failed step.
    SIM_Data *createNamedSubData(const char *path, const char *datatype, int flags);
    // Puts the item (held, not copied) at the path, replacing what is there.
    void setNamedSubData(const char *path, const SIM_Data *data, int flags);
    // Removes the entry at the path, by index, or all of them; missing ones are ignored.
    void removeNamedSubData(const char *path);
    void removeSubData(int index);
    // Renames an entry (the same item under the new path).
    void moveNamedSubData(const char *oldpath, const char *newpath);
    void clearAllSubData();
    // Puts newdata in the entry that holds olddata; ignored when the entry does not hold it or
    // newdata holds this item.
    void changeSubData(int index, SIM_Data *olddata, SIM_Data *newdata);
    // Makes name unique among the entries: name_<data's id>, numbered on when taken.
    void createUniqueSubDataName(const SIM_Data *data, UT_String &name) const;

    // ---- walks (post-order: descendants before their holder) ---------------
    // Appends the items below (from startfrom, descending where recursefilter accepts) that the
    // filter accepts, with their paths when names is given.
    void filterConstSubData(SIM_ConstDataArray &result, UT_StringArray *names,
                            const SIM_DataFilter &filter, const char *startfrom,
                            const SIM_DataFilter &recursefilter) const;
    void filterSubData(SIM_DataArray &result, UT_StringArray *names,
                       const SIM_DataFilter &filter, const char *startfrom,
                       const SIM_DataFilter &recursefilter);
    // The n-th such item (from 0), with its path when asked; null when fewer.
    const SIM_Data *getNthConstSubData(UT_String *path, const SIM_DataFilter &filter, int n,
                                       const char *startfrom,
                                       const SIM_DataFilter &recursefilter) const;
    SIM_Data *getNthSubData(UT_String *path, const SIM_DataFilter &filter, int n,
                            const char *startfrom, const SIM_DataFilter &recursefilter);
    // Calls the callback on each such item.
    void forEachConstSubData(SIM_EachDataCallback &callback, const SIM_DataFilter &filter,
                             const char *startfrom, const SIM_DataFilter &recursefilter) const;
    void forEachSubData(SIM_EachDataCallback &callback, const SIM_DataFilter &filter,
                        const char *startfrom, const SIM_DataFilter &recursefilter);

    // ---- query and guide ------------------------------------------------------
    // The item's query (its records for expressions), built on first use; createQueryObject
    // makes a new one, deleteQueryObjectIfNotBuilding drops the kept one.
    const SIM_Query &getQueryObject() const;
    SIM_Query *createQueryObject() const;
    void deleteQueryObjectIfNotBuilding() const;
    // The item's guide geometry for the root data at time t (s), and the transform to show it
    // with; an empty handle when it has no guide.
    GU_DetailHandle getGuideGeometry(const SIM_RootData &root, const char *datapath,
                                     UT_DMatrix4 &xform, const SIM_Time &t) const;
    // A new guide of the item's kind (null while one is being made or for none).
    SIM_Guide *createGuideObject() const;
    // The guide parameters of the item's description, evaluated at t (s).
    void buildGuideOptions(SIM_Options &options, const SIM_Time &t) const;
    // Draws the guide into gdh (xform set to the identity first); false when "showguide" is off
    // or a build is running.
    bool buildGuideGeometry(const SIM_RootData &root, const GU_DetailHandle &gdh,
                            UT_DMatrix4 *xform, const SIM_Time &t) const;
    // Drops the kept guide unless one is being built.
    void deleteGuideObjectIfNotBuilding() const;

    // ---- packets and files -------------------------------------------------------
    // The item's data packet at the stream's position.
    void save(std::ostream &os) const;
    // The body of the item's packet (the caller opened and closes its entry).
    bool load(UT_IStream &is);
    // Writes (reads) an option packet of that name; false when the stream fails or, on reading,
    // the name is another.
    bool saveOptionPacket(std::ostream &os, const char *name, const SIM_Options *opts) const;
    bool loadOptionPacket(UT_IStream &is, const char *name, SIM_Options *opts) const;
    // The standalone data file: the type name, then one gzip member with
    // the packet length (32-bit little-endian) and the simplified packet.
    bool saveToFile(const char *filename) const;
    // On any failure the item is left as it was.
    bool loadFromFile(const char *filename);
    // The type name at the start of a data file; false (empty name) when it cannot be read.
    static bool getDataTypeFromFile(const char *filename, UT_String &datatype);
    // True while the item is saved to or loaded from a standalone data file.
    bool getIsDoingSimplifiedSaveLoad() const { return myDoingSimplifiedSaveLoad; }

    // ---- statics ------------------------------------------------------------------------
    // An empty parameter list and description, for types without parameters.
    static const PRM_Template *getEmptyTemplateList();
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getEmptyDopDescription();
    // Sub-data entries, over all items, that use the name (0 when unused).
    static int getSubDataNameCount(const char *name);

protected:
    // Made by the data factory of its type only; options come with a type that has parameters.
    explicit SIM_Data(const SIM_DataFactory *factory);
    virtual ~SIM_Data();

    // Data is copied through makeEqual only.
    SIM_Data(const SIM_Data &) = delete;
    SIM_Data &operator=(const SIM_Data &) = delete;

    // The hooks a type overrides, each after calling its base's.  Reset: the options set to the
    // parameter defaults.
    virtual void initializeSubclass();
    // Copy: source's options merged in.
    virtual void makeEqualSubclass(const SIM_Data *source);
    // Save and load of the type's own contents (the options); load false on a bad stream.
    virtual void saveSubclass(std::ostream &os) const;
    virtual bool loadSubclass(UT_IStream &is);
    // The query of the item: its basic record, with the options when it has them.
    virtual SIM_Query *createQueryObjectSubclass() const;
    // The guide of the item (null: none), and building its geometry into gdh at time t (s), with
    // its transform in xform.
    virtual SIM_Guide *createGuideObjectSubclass() const;
    virtual void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                            const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                            const SIM_Time &t) const;
    // Parameters from a node: parms merged into the options.
    virtual void setParametersSubclass(const SIM_Options &parms);
    // Told when a sub-data is attached under name or removed (nothing by default).
    virtual void setNamedSubDataSubclass(const char *name, const SIM_Data *data);
    virtual void removeNamedSubDataSubclass(const char *name);
    // Blends between first and second by weight (0 to 1): the nearer one copied, the options
    // interpolated.
    virtual void interpolateSubclass(const SIM_Data *first, const SIM_Data *second,
                                     fpreal32 weight);
    // The bytes held: the item, its sub-data list, options and guide.
    virtual int64 getMemorySizeSubclass() const;
    // Told after a change (code is the type's own): the size is recomputed, an alternate
    // representation rebuilt, the query and guide dropped.
    virtual void handleModificationSubclass(int code);
    // Whether the item is derived from its parent (false by default), rebuilding it from parent,
    // and whether it may be written to a file (true by default).
    virtual bool getIsAlternateRepresentationSubclass() const;
    virtual void initAlternateRepresentationSubclass(const SIM_Data &parent);
    virtual bool getCanBeSavedToDiskSubclass() const;
    // This item as the named type (null when it is not one), and the type's name.
    virtual void *getCastToType(const UT_String &datatype) const;
    virtual const UT_String &getDataTypeSubclass() const;

public:
    // Whether the item can be written to a file (else it stays in memory).
    bool getCanBeSavedToDisk() const { return getCanBeSavedToDiskSubclass(); }

private:
    struct SubData;
    class Walker;

    friend class SIM_OptionsUser;
    friend class SIM_DataFactory;
    friend class SIM_SimulationState;
    friend class SIM_Engine;

    // Tells the engine that an unheld item is held again.
    void noteHeld() const;

    // load() for an item its factory has just made, and so initialised,
    // that nothing has changed since: it is not reset again.
    bool loadMadeData(UT_IStream &is);
    // Reads the "SIM_Data" option packet into base, as loadOptionPacket
    // does; bytes and valid remember the body that base holds, which is
    // not read again (reread: it was).
    static bool loadBasePacket(UT_IStream &is, SIM_Options &base, std::string &bytes, bool &valid,
                               bool &reread);

    static UT_SymbolTable &subDataNames();
    static const char *internName(const char *name);
    static const char *findInternedName(const char *name);
    static void releaseName(const char *name);

    void setOptionsPointer(SIM_Options *options) { myOptions = options; }
    int findSubDataIndex(const char *name) const;
    // The entry at index taken for modification (copy on write).
    SIM_Data *makeSubDataModifiable(int index);
    // Attaches one level (no path); data must not be null.
    void attachSubData(const char *name, const SIM_Data *data, int flags);
    // True when this item lies in data's subtree (data itself included).
    bool isInSubtreeOf(const SIM_Data *data) const;
    void runWalk(SIM_ConstDataArray *constresult, SIM_DataArray *result, UT_StringArray *names,
                 const SIM_DataFilter &filter, const char *startfrom,
                 const SIM_DataFilter &recursefilter) const;
    bool readFilePacket(UT_IStream &packet);

    const SIM_DataFactory *myFactory;
    SubData *mySubData;
    SIM_Options *myOptions;
    UT_Guid myUniqueId;
    int myCreatorId;
    int myCreatorIndex;
    SIM_Time myCreationTime;
    bool myHookGuard;
    bool mySelectionRepresentsObject;
    // Counted by the engine among the live items nobody holds (not root
    // data, count 0 or less).
    mutable bool myIsUnheld;
    mutable int64 myMemorySize;
    mutable int myReferenceCount;
    // Place in the engine's memory-size backlog; -1 when not in it.
    mutable int myBacklogSlot;
    mutable SIM_Query *myQueryObject;
    mutable SIM_Guide *myGuideObject;
    const SIM_Data *myAltParent;
    mutable bool myNeedsInitialization;
    mutable bool myBuildingQuery;
    mutable bool myBuildingGuide;
    mutable bool myDoingSimplifiedSaveLoad;
    mutable bool mySelected;
};

#endif
