#ifndef OP_NODE_H
#define OP_NODE_H

// A node of the operator tree: a name unique among its siblings, a parent
// that owns it (deleting a node deletes its children first), a family, a
// process-wide unique id, and parameters made from a template list.
//
// Paths join names with "/".  A path starting with "/" is resolved from
// the root of the tree (the director, whose path is "/"); others from the
// node itself: "." is the node, ".." its parent, a name one of its
// children.  Runs of slashes count as one, a trailing slash is ignored.
//
// Unique ids are handed out in creation order from 0 and never reused;
// lookupNode finds a live node by id.  A node being deleted is no longer
// valid: it is out of the id table before its interests hear
// OP_NODE_DELETED.
//
// Every parameter change that alters a value raises the parameter version
// and tells the interests OP_PARM_CHANGED.  Parameters hold constants: the
// time arguments of the evaluations are accepted for the callers' sake.

#include "OP_OpTypeId.h"
#include "OP_Value.h"
#include "SYS_Types.h"

class CHOP_Node;
class COP2_Node;
class DOP_Node;
class OBJ_Node;
class POP_Node;
class PRM_ParmList;
class PRM_Template;
class SOP_Node;
class UT_String;
class UT_WorkBuffer;

class OP_Node : public OP_Value
{
public:
    // Made under parent (null: a root) with a name that is made unique
    // among the parent's children ("box" then "box2"; "/" becomes "_").
    OP_Node(OP_Node *parent, const char *name, const PRM_Template *templates, OP_OpTypeId family);
    ~OP_Node() override;

    const char *getName() const { return myName; }
    // Renames (made unique as above); true when the name changed.
    bool setName(const char *name);
    OP_OpTypeId getOpTypeID() const { return myFamily; }
    int getUniqueId() const { return myUniqueId; }
    bool isValid() const { return myIsValid; }

    OP_Node *getParent() const { return myParent; }
    int getNchildren() const { return myChildCount; }
    OP_Node *getChild(int i) const;
    OP_Node *getChild(const char *name) const;

    // The path from the root ("/" for a root, "/obj/geo1" below it).
    void getFullPath(UT_String &path) const;
    void getFullPath(UT_WorkBuffer &path) const;

    // Null when nothing is found or the path is null or empty.
    OP_Node *findNode(const char *path) const;
    // The same, null unless the node found is of that class.
    OBJ_Node *findOBJNode(const char *path) const;
    SOP_Node *findSOPNode(const char *path) const;
    POP_Node *findPOPNode(const char *path) const;
    DOP_Node *findDOPNode(const char *path) const;
    COP2_Node *findCOP2Node(const char *path) const;
    CHOP_Node *findCHOPNode(const char *path) const;

    virtual OBJ_Node *castToOBJNode() { return nullptr; }
    virtual SOP_Node *castToSOPNode() { return nullptr; }
    virtual POP_Node *castToPOPNode() { return nullptr; }
    virtual DOP_Node *castToDOPNode() { return nullptr; }
    virtual COP2_Node *castToCOP2Node() { return nullptr; }
    virtual CHOP_Node *castToCHOPNode() { return nullptr; }

    // The node with a unique id; null for a negative id, an id above the
    // highest handed out, a deleted node or one no longer valid.
    static OP_Node *lookupNode(int unique_id);
    // The highest id handed out so far (-1 before the first node).
    static int getMaxUniqueId();

    // Parameters.
    PRM_ParmList *getParmList() const { return myParms; }
    int getNumParms() const;
    // The index of the parameter with the token; -1 when absent.
    int getParmIndex(const char *token) const;
    uint64 getVersionParms() const { return myVersionParms; }

    // Component vi of a parameter by index or token; 0 or the empty text
    // when there is no such parameter or component.
    fpreal64 evalFloat(int parmindex, int vi, fpreal64 time) const;
    fpreal64 evalFloat(const char *token, int vi, fpreal64 time) const;
    int64 evalInt(int parmindex, int vi, fpreal64 time) const;
    int64 evalInt(const char *token, int vi, fpreal64 time) const;
    void evalString(UT_String &value, int parmindex, int vi, fpreal64 time) const;
    void evalString(UT_String &value, const char *token, int vi, fpreal64 time) const;

    // Each returns true when the value changed.
    bool setFloat(int parmindex, int vi, fpreal64 value);
    bool setFloat(const char *token, int vi, fpreal64 value);
    bool setInt(int parmindex, int vi, int64 value);
    bool setInt(const char *token, int vi, int64 value);
    bool setString(int parmindex, int vi, const char *value);
    bool setString(const char *token, int vi, const char *value);

private:
    void addChild(OP_Node *child);
    void removeChild(OP_Node *child);
    // name made usable and unique among the parent's other children.
    char *makeUniqueName(const char *name) const;
    void parmChanged(int parmindex);
    OP_Node *findChildByName(const char *name, int len) const;

    char *myName;
    OP_Node *myParent;
    OP_Node **myChildren;
    int myChildCount;
    int myChildCapacity;
    PRM_ParmList *myParms;
    uint64 myVersionParms;
    int myUniqueId;
    OP_OpTypeId myFamily;
    bool myIsValid;
};

#endif
