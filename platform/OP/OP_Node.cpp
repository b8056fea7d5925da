/*
 * Builds and tears down the node tree, resolves paths in it, and reads and writes node parameters.
 * A node joins its parent's child array and a process-wide table on construction, and its
 * destructor takes it out of both after deleting its children. Parents own their children, and
 * names are kept unique among siblings, which lets findNode walk a path one name at a time.
 * Parameter setters that succeed go through parmChanged, which raises the version and tells the
 * node's interests; renaming and deletion send their own events.
 */
#include "OP_Node.h"

#include "CHOP_Node.h"
#include "COP2_Node.h"
#include "DOP_Node.h"
#include "OBJ_Node.h"
#include "POP_Node.h"
#include "PRM_Parm.h"
#include "PRM_ParmList.h"
#include "SOP_Node.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The process-wide table of nodes by unique id: made on first use, kept
// until exit, not locked (nodes are made and deleted on one thread).
struct NodeTable
{
    // Indexed by unique id. Slots of deleted nodes become null and are not handed out again, so an
    // old id cannot come to mean a different node.
    OP_Node **mySlots = nullptr;
    int myCount = 0;
    int myCapacity = 0;
};

NodeTable &
nodeTable()
{
    static NodeTable *theTable = new NodeTable;
    return *theTable;
}

int
registerNode(OP_Node *node)
{
    NodeTable &t = nodeTable();
    if (t.myCount == t.myCapacity)
    {
        // Doubles from 64, so the copying stays cheap per node; an id is an index and survives the
        // move.
        const int cap = t.myCapacity ? t.myCapacity * 2 : 64;
        OP_Node **grown = new OP_Node *[cap];
        if (t.myCount)
            std::memcpy(grown, t.mySlots, sizeof(OP_Node *) * t.myCount);
        delete[] t.mySlots;
        t.mySlots = grown;
        t.myCapacity = cap;
    }
    t.mySlots[t.myCount] = node;
    return t.myCount++;
}

} // namespace

OP_Node::OP_Node(OP_Node *parent, const char *name, const PRM_Template *templates,
                 OP_OpTypeId family)
    : myName(nullptr), myParent(parent), myChildren(nullptr), myChildCount(0),
      myChildCapacity(0), myParms(new PRM_ParmList(templates)), myVersionParms(0),
      myUniqueId(-1), myFamily(family), myIsValid(true)
{
    // The name must be set before addChild, because sibling searches read myName of each child in
    // the array.
    myName = makeUniqueName(name);
    if (myParent)
        myParent->addChild(this);
    myUniqueId = registerNode(this);
}

OP_Node::~OP_Node()
{
    // Each child's destructor calls removeChild on this node, which lowers myChildCount and so
    // ends the loop. Taking the last child first means nothing has to be shifted.
    while (myChildCount > 0)
        delete myChildren[myChildCount - 1];

    myIsValid = false;
    // Cleared before the event goes out, so lookupNode already answers null for this id while
    // interests are being told.
    nodeTable().mySlots[myUniqueId] = nullptr;
    notifyInterests(this, OP_NODE_DELETED, nullptr);
    removeAllOpInterests();

    // Left until after the event, so that interests can still read the node's name and full path.
    // As this is the base destructor, virtual calls no longer reach a subclass.
    if (myParent)
        myParent->removeChild(this);
    delete[] myChildren;
    delete myParms;
    ::free(myName);
}

OP_Node *
OP_Node::lookupNode(int unique_id)
{
    const NodeTable &t = nodeTable();
    if (unique_id < 0 || unique_id >= t.myCount)
        return nullptr;
    OP_Node *node = t.mySlots[unique_id];
    return (node && node->myIsValid) ? node : nullptr;
}

int
OP_Node::getMaxUniqueId()
{
    // Deleted nodes count as well, so ids up to this one may look up as null; -1 means no node was
    // ever made.
    return nodeTable().myCount - 1;
}

char *
OP_Node::makeUniqueName(const char *name) const
{
    UT_String n(UT_String::ALWAYS_DEEP, (name && *name) ? name : (myParent ? "node" : ""));
    // A slash separates names in paths, so a name holding one could never be found by findNode.
    for (char *c = n.hardBuffer(); *c; ++c)
        if (*c == '/')
            *c = '_';
    if (myParent)
    {
        for (;;)
        {
            const OP_Node *other = myParent->findChildByName(n.buffer(), n.length());
            // Meeting the node itself is no clash, which lets a rename keep the present name.
            if (!other || other == this)
                break;
            n.incrementNumberedName();
        }
    }
    // Allocated with strdup, so myName has to be released with free, not delete.
    return ::strdup(n.buffer());
}

bool
OP_Node::setName(const char *name)
{
    char *unique = makeUniqueName(name);
    // The comparison uses the final unique name, so a request that resolves to the current name
    // sends no event and answers false.
    if (std::strcmp(unique, myName) == 0)
    {
        ::free(unique);
        return false;
    }
    ::free(myName);
    myName = unique;
    notifyInterests(this, OP_NAME_CHANGED, nullptr);
    return true;
}

void
OP_Node::addChild(OP_Node *child)
{
    if (myChildCount == myChildCapacity)
    {
        const int cap = myChildCapacity ? myChildCapacity * 2 : 8;
        OP_Node **grown = new OP_Node *[cap];
        if (myChildCount)
            std::memcpy(grown, myChildren, sizeof(OP_Node *) * myChildCount);
        delete[] myChildren;
        myChildren = grown;
        myChildCapacity = cap;
    }
    myChildren[myChildCount++] = child;
}

void
OP_Node::removeChild(OP_Node *child)
{
    // Searches from the end because the destructor deletes the last child first; the remaining
    // children keep their order.
    for (int i = myChildCount - 1; i >= 0; --i)
    {
        if (myChildren[i] == child)
        {
            std::memmove(myChildren + i, myChildren + i + 1,
                         sizeof(OP_Node *) * (myChildCount - i - 1));
            --myChildCount;
            return;
        }
    }
}

OP_Node *
OP_Node::getChild(int i) const
{
    return (i >= 0 && i < myChildCount) ? myChildren[i] : nullptr;
}

OP_Node *
OP_Node::getChild(const char *name) const
{
    return name ? findChildByName(name, (int)std::strlen(name)) : nullptr;
}

OP_Node *
OP_Node::findChildByName(const char *name, int len) const
{
    for (int i = 0; i < myChildCount; ++i)
    {
        const char *n = myChildren[i]->myName;
        // name need not end at len, as findNode passes pieces of a path. The test of n[len] keeps
        // "geo" from matching a child called "geo1".
        if (n[0] == name[0] && std::strncmp(n, name, len) == 0 && n[len] == '\0')
            return myChildren[i];
    }
    return nullptr;
}

void
OP_Node::getFullPath(UT_WorkBuffer &path) const
{
    path.clear();
    if (!myParent)
    {
        path.append('/');
        return;
    }
    // One slash plus the name for each node below the root; the root's own name is not part of the
    // path.
    size_t len = 0;
    for (const OP_Node *n = this; n->myParent; n = n->myParent)
        len += 1 + std::strlen(n->myName);
    // Fill from the end: the names are met leaf first.
    char local[512];
    char *buf = len <= sizeof(local) ? local : new char[len];
    size_t end = len;
    for (const OP_Node *n = this; n->myParent; n = n->myParent)
    {
        const size_t l = std::strlen(n->myName);
        // For /obj/geo the length is 8: geo goes to offset 5 with its slash at 4, then obj to
        // offset 1 with its slash at 0.
        end -= l;
        std::memcpy(buf + end, n->myName, l);
        buf[--end] = '/';
    }
    path.append(buf, (int)len);
    if (buf != local)
        delete[] buf;
}

void
OP_Node::getFullPath(UT_String &path) const
{
    UT_WorkBuffer buf;
    getFullPath(buf);
    buf.copyIntoString(path);
}

OP_Node *
OP_Node::findNode(const char *path) const
{
    if (!path || !*path)
        return nullptr;
    const OP_Node *node = this;
    const char *p = path;
    // A leading slash starts the walk at the root of this node's tree; other paths start at this
    // node.
    if (*p == '/')
        while (node->myParent)
            node = node->myParent;
    // A missing name, or ".." at the root, makes node null, which ends the walk and gives null
    // even if more path follows.
    while (node)
    {
        // Repeated and trailing slashes are skipped, so "/" alone gives the root and "a//b/" the
        // same node as "a/b".
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char *end = p;
        while (*end && *end != '/')
            ++end;
        const int len = (int)(end - p);
        if (len == 1 && p[0] == '.')
            ;
        else if (len == 2 && p[0] == '.' && p[1] == '.')
            node = node->myParent;
        else
            node = node->findChildByName(p, len);
        p = end;
    }
    return const_cast<OP_Node *>(node);
}

OBJ_Node *
OP_Node::findOBJNode(const char *path) const
{
    // The path alone picks the node; the cast then decides the answer, and the other typed finders
    // work the same way.
    OP_Node *n = findNode(path);
    return n ? n->castToOBJNode() : nullptr;
}

SOP_Node *
OP_Node::findSOPNode(const char *path) const
{
    OP_Node *n = findNode(path);
    return n ? n->castToSOPNode() : nullptr;
}

POP_Node *
OP_Node::findPOPNode(const char *path) const
{
    OP_Node *n = findNode(path);
    return n ? n->castToPOPNode() : nullptr;
}

DOP_Node *
OP_Node::findDOPNode(const char *path) const
{
    OP_Node *n = findNode(path);
    return n ? n->castToDOPNode() : nullptr;
}

COP2_Node *
OP_Node::findCOP2Node(const char *path) const
{
    OP_Node *n = findNode(path);
    return n ? n->castToCOP2Node() : nullptr;
}

CHOP_Node *
OP_Node::findCHOPNode(const char *path) const
{
    OP_Node *n = findNode(path);
    return n ? n->castToCHOPNode() : nullptr;
}

int
OP_Node::getNumParms() const
{
    return myParms->getEntries();
}

int
OP_Node::getParmIndex(const char *token) const
{
    return myParms->getParmIndex(token);
}

fpreal64
OP_Node::evalFloat(int parmindex, int vi, fpreal64) const
{
    // The time argument is unused, so the stored value is the same at each time; a missing
    // parameter reads as 0.
    const PRM_Parm *parm = myParms->getParmPtr(parmindex);
    return parm ? parm->getFloat(vi) : 0.0;
}

fpreal64
OP_Node::evalFloat(const char *token, int vi, fpreal64 time) const
{
    return evalFloat(getParmIndex(token), vi, time);
}

int64
OP_Node::evalInt(int parmindex, int vi, fpreal64) const
{
    const PRM_Parm *parm = myParms->getParmPtr(parmindex);
    return parm ? parm->getInt(vi) : 0;
}

int64
OP_Node::evalInt(const char *token, int vi, fpreal64 time) const
{
    return evalInt(getParmIndex(token), vi, time);
}

void
OP_Node::evalString(UT_String &value, int parmindex, int vi, fpreal64) const
{
    const PRM_Parm *parm = myParms->getParmPtr(parmindex);
    // A missing parameter gives an empty string, so callers need no separate test.
    if (parm)
        parm->getString(value, vi);
    else
        value.harden("");
}

void
OP_Node::evalString(UT_String &value, const char *token, int vi, fpreal64 time) const
{
    evalString(value, getParmIndex(token), vi, time);
}

void
OP_Node::parmChanged(int parmindex)
{
    // Raised before the event, so an interest that reads the version already sees the new one.
    ++myVersionParms;
    // The index itself travels in the pointer: receivers cast it back to intptr_t and must not
    // dereference it.
    notifyInterests(this, OP_PARM_CHANGED, reinterpret_cast<void *>(intptr_t(parmindex)));
}

bool
OP_Node::setFloat(int parmindex, int vi, fpreal64 value)
{
    PRM_Parm *parm = myParms->getParmPtr(parmindex);
    // A missing parameter or a refused write returns before parmChanged, leaving the version alone
    // and telling no one.
    if (!parm || !parm->setFloat(vi, value))
        return false;
    parmChanged(parmindex);
    return true;
}

bool
OP_Node::setFloat(const char *token, int vi, fpreal64 value)
{
    return setFloat(getParmIndex(token), vi, value);
}

bool
OP_Node::setInt(int parmindex, int vi, int64 value)
{
    PRM_Parm *parm = myParms->getParmPtr(parmindex);
    if (!parm || !parm->setInt(vi, value))
        return false;
    // Sent after the value is stored, so interests that evaluate the parameter read the new value.
    parmChanged(parmindex);
    return true;
}

bool
OP_Node::setInt(const char *token, int vi, int64 value)
{
    return setInt(getParmIndex(token), vi, value);
}

bool
OP_Node::setString(int parmindex, int vi, const char *value)
{
    PRM_Parm *parm = myParms->getParmPtr(parmindex);
    if (!parm || !parm->setString(vi, value))
        return false;
    parmChanged(parmindex);
    return true;
}

bool
OP_Node::setString(const char *token, int vi, const char *value)
{
    // The token forms only look up the index, so checks and events happen once, in the index form.
    return setString(getParmIndex(token), vi, value);
}
