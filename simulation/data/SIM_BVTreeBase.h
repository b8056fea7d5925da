#ifndef SIM_BVTREEBASE_H
#define SIM_BVTREEBASE_H

// Owns one bounding-volume tree of the geometry library and its kind.

#include "SIM_DataUtils.h"

class BV_Tree;

class SIM_BVTreeBase : public SIM_Data
{
public:
    // The kinds of tree: none, oriented boxes, and polytopes of 6, 14, 18 and 26 directions.
    enum simBVTreeType
    {
        SIM_BVTREE_NONE = -1,
        SIM_BVTREE_OBB = 0,
        SIM_BVTREE_KDOP6 = 1,
        SIM_BVTREE_KDOP14 = 2,
        SIM_BVTREE_KDOP18 = 3,
        SIM_BVTREE_KDOP26 = 4
    };

    // The kind of the tree held.
    simBVTreeType getTreeType() const { return myTreeType; }
    // A new empty tree of the kind; null for -1 or an unknown kind.
    static BV_Tree *newTree(int kind);
    static bool isKnownKind(int kind) { return kind >= SIM_BVTREE_OBB && kind <= SIM_BVTREE_KDOP26; }

protected:
    // Made by the data factory only.
    explicit SIM_BVTreeBase(const SIM_DataFactory *factory);
    ~SIM_BVTreeBase() override;

    // Makes sure a tree of the kind exists (a new empty one when the kind
    // changes or there is none).
    void createMyTree(simBVTreeType kind);
    BV_Tree *getMyTree() const { return myTree; }

    // SIM_Data's hooks: the source's tree copied (none when it has none), and the bytes held with
    // the tree's.
    void makeEqualSubclass(const SIM_Data *source) override;
    int64 getMemorySizeSubclass() const override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_BVTreeBase)

protected:
    // The tree (owned; null: none) and its kind.
    BV_Tree *myTree;
    simBVTreeType myTreeType;
};

#endif
