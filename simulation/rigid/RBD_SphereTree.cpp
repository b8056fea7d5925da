/*
 * Holds what the kinds of sphere tree share: cached bounds over the items of the nodes, the reload
 * step and the parameter templates. The bounds are found by walking the tree on the first request
 * and stay until forgetItemBounds is called.
 */
#include "RBD_SphereTree.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"

#include <algorithm>
#include <vector>

RBD_SphereTree::RBD_SphereTree(const SIM_DataFactory *factory) : SIM_Data(factory) {}

RBD_SphereTree::~RBD_SphereTree() {}

bool
RBD_SphereTree::getItemBounds(UT_Vector3 &lo, UT_Vector3 &hi) const
{
    // Must come before the test of myBoundsKnown, as getRoot may rebuild the tree and so forget
    // the bounds.
    const RBD_SphereTreeNode *root = getRoot();
    if (!root)
        return false;
    if (!myBoundsKnown)
    {
        bool any = false;
        std::vector<const RBD_SphereTreeNode *> stack{root};
        while (!stack.empty())
        {
            const RBD_SphereTreeNode *n = stack.back();
            stack.pop_back();
            addNodeItems(*n, myLo, myHi, any);
            for (const RBD_SphereTreeNode *c : {n->getChild1(), n->getChild2()})
                if (c)
                    stack.push_back(c);
        }
        myBoundsFound = any;
        myBoundsKnown = true;
    }
    // When no item was found these copies carry no meaning, and the result is false.
    lo = myLo;
    hi = myHi;
    return myBoundsFound;
}

bool
RBD_SphereTree::loadSubclass(UT_IStream &is)
{
    const bool ok = SIM_Data::loadSubclass(is);
    // Done even when the base load fails, so that neither old bounds nor an old tree is taken as
    // current.
    forgetItemBounds();
    setNeedsInitialization(true);
    return ok;
}

const PRM_Template *
RBD_SphereTree::getSphereTreeTemplates()
{
    static PRM_Name thePolyConvertName("polyconvert", "Convert To Poly");
    static PRM_Name theTriangulateName("triangulate", "Triangulate");
    static PRM_Name theLodName("polylod", "LOD");
    static PRM_Name theBaryName("addbarycenter", "Add Barycenters");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &thePolyConvertName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theTriangulateName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 2, &theLodName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theBaryName, PRMoneDefaults),
        PRM_Template()};
    return theTemplates;
}

SIM_IMPLEMENT_CLASSTYPE(RBD_SphereTree, SIM_Data)
