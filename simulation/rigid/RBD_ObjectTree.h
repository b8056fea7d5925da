#ifndef RBD_OBJECTTREE_H
#define RBD_OBJECTTREE_H

// Broad phase over rigid objects: which objects of the tree may touch a
// given one.  Objects are named by the caller's integer ids; the objects
// are not owned.

#include "UT_Matrix4.h"
#include "UT_Vector3.h"

class RBD_Object;
class UT_IntArray;

class RBD_ObjectTree
{
public:
    // An empty tree.
    RBD_ObjectTree() = default;
    // Does not free the objects: they belong to the caller.
    virtual ~RBD_ObjectTree();
    // Not copyable: the subclasses own their indices.
    RBD_ObjectTree(const RBD_ObjectTree &) = delete;
    // Not assignable either.
    RBD_ObjectTree &operator=(const RBD_ObjectTree &) = delete;

    // Adds an object under the caller's id; the index is rebuilt on the next query.
    void appendObject(RBD_Object *object, int id) { appendObjectSubclass(object, id); }
    // Empties the result, then lists the ids of the candidates for the
    // object (its own id among them when it is in the tree).
    void findOverlapIdx(const RBD_Object *object, UT_IntArray &result);
    // The objects have moved: the next query rebuilds the index.
    void setDirty() { setDirtySubclass(); }

    // What an object shows the broad phase: the world position of its
    // pivot, its radius about it and its placement.
    static UT_Vector3 getCentre(const RBD_Object &object);
    // The object's radius (m) about its pivot (negative when not computed).
    static fpreal32 getRadius(const RBD_Object &object);
    // The object's state transform, object to world.
    static void getTransform(const RBD_Object &object, UT_DMatrix4 &xform);

protected:
    // The hooks of a kind of tree: add an object under an id, the ids whose bounds overlap an
    // object's, and mark the tree for a rebuild before its next query.
    virtual void appendObjectSubclass(RBD_Object *object, int id) = 0;
    virtual void findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result) = 0;
    virtual void setDirtySubclass() = 0;
};

#endif
