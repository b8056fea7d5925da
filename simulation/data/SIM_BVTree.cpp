/*
 * Keeps a bounding volume tree of a chosen kind, refits it when its leaves move, and draws it as a
 * guide. The tree comes either from createTree or, on first use, from the parent's "BVStructure"
 * data. Accessors, refitting and drawing therefore first ask for the alternate representation, and
 * must still cope with having no tree afterwards. The stored tree type tells the drawing code
 * which class the tree pointer really has.
 */
#include "SIM_BVTree.h"

#include "BV_LeafIterator.h"
#include "GEO_AttributeHandle.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_KDOPTree.h"
#include "GU_OBBTree.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_BVTreeStructure.h"
#include "SIM_DopDescription.h"
#include "SIM_GuidePerObject.h"
#include "SIM_GuideTimeDep.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"

SIM_BVTree::SIM_BVTree(const SIM_DataFactory *factory) : SIM_BVTreeBase(factory) {}

SIM_BVTree::~SIM_BVTree() {}

BV_Tree *
SIM_BVTree::getTree()
{
    initAlternateRepresentation();
    return myTree;
}

// Null when no tree was created and the parent has no structure to take one from.
const BV_Tree *
SIM_BVTree::getTree() const
{
    initAlternateRepresentation();
    return myTree;
}

void
SIM_BVTree::createTree(simBVTreeType kind, BV_LeafIterator &it)
{
    createMyTree(kind);
    if (myTree)
        myTree->build(it);
}

void
SIM_BVTree::updateExtents(BV_LeafIterator &it)
{
    initAlternateRepresentation();
    if (!myTree)
        return;
    // Refitting only makes sense for the same number of leaves, so they are counted first. A tree
    // of 12 leaves offered 10 is built anew, as is one whose refit reports failure.
    int count = 0;
    for (it.rewind(); !it.atEnd(); it.advance())
        ++count;
    if (count != myTree->getNumLeaves() || !myTree->updateExtents(it))
        myTree->build(it);
}

void
SIM_BVTree::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    // A tree that is already there wins; the parent's structure is only a source for an empty one.
    if (myTree)
        return;
    const SIM_Data *structure = parent.getConstNamedSubData("BVStructure");
    if (castConstPointerToType(structure, "SIM_BVTreeStructure"))
        makeEqual(structure, SIM_SUBDATA_CLEAR_AND_SHARE);
}

SIM_Guide *
SIM_BVTree::createGuideObjectSubclass() const
{
    return new SIM_GuideTimeDep<SIM_GuidePerObject>(this);
}

void
SIM_BVTree::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &options,
                                       const GU_DetailHandle &gdh, UT_DMatrix4 *,
                                       const SIM_Time &) const
{
    initAlternateRepresentation();
    // Both fall back to -1, and with both negative nothing is drawn. Showing the guide thus also
    // needs a depth or a primitive of 0 or more.
    const int depth = options.hasOption("guidedepth") ? (int)options.getOptionI("guidedepth") : -1;
    const int prim = options.hasOption("guideprim") ? (int)options.getOptionI("guideprim") : -1;
    const UT_Vector3 color = options.hasOption("guidecolor") ? options.getOptionV3("guidecolor")
                                                             : UT_Vector3(0.3f, 0.8f, 0.8f);
    if (gdh.isNull() || (depth < 0 && prim < 0) || !myTree)
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    // Remembers where the new primitives begin: if 10 exist already, colouring starts at index 10
    // and leaves the others' values alone.
    const int first = gdp->getNumPrimitives();
    // The static casts are unchecked, so each kind must be paired with exactly the class it was
    // created as; a new kind needs its own case or draws nothing.
    switch (myTreeType)
    {
    case SIM_BVTREE_OBB:
        static_cast<const GU_OBBTree *>(myTree)->createDebugTree(*gdp, depth, prim);
        break;
    case SIM_BVTREE_KDOP6:
        static_cast<const GU_KDOPTree<6> *>(myTree)->createDebugTree(*gdp, depth, prim);
        break;
    case SIM_BVTREE_KDOP14:
        static_cast<const GU_KDOPTree<14> *>(myTree)->createDebugTree(*gdp, depth, prim);
        break;
    case SIM_BVTREE_KDOP18:
        static_cast<const GU_KDOPTree<18> *>(myTree)->createDebugTree(*gdp, depth, prim);
        break;
    case SIM_BVTREE_KDOP26:
        static_cast<const GU_KDOPTree<26> *>(myTree)->createDebugTree(*gdp, depth, prim);
        break;
    default:
        break;
    }
    if (gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT) >= 0)
    {
        GEO_AttributeHandle cd = gdp->getPrimAttribute("Cd");
        for (int i = first; i < gdp->getNumPrimitives(); ++i)
        {
            cd.setElement(gdp->primitives()(i));
            for (int c = 0; c < 3; ++c)
                cd.setF(color[c], c);
        }
    }
    gdh.unlock(gdp);
}

const SIM_DopDescription *
SIM_BVTree::getBVTreeDopDescription()
{
    static PRM_Name theDepthName("guidedepth", "Guide Depth");
    static PRM_Name thePrimName("guideprim", "Guide Primitive");
    static PRM_Default theMinusOne(-1);
    // Static, because the description keeps being used through the returned pointer after this
    // call. The empty template at the end terminates the list.
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_INT, 1, &theDepthName, &theMinusOne),
        PRM_Template(PRM_INT, 1, &thePrimName, &theMinusOne), PRM_Template()};
    static SIM_DopDescription theDescription(false, "bvtree", "Bounding Volume Tree", "BVTree",
                                             "SIM_BVTree",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_BVTree, SIM_BVTreeBase, "Bounding Volume Tree",
                       getBVTreeDopDescription())
