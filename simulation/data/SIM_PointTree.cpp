/*
 * Keeps a point search tree that is built when getTree first needs it. The class owns the tree
 * through a raw pointer and deletes it on initialization, rebuild and destruction, so a pointer
 * from getTree must not be kept across any of these.
 */
#include "SIM_PointTree.h"

#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"

SIM_PointTree::SIM_PointTree(const SIM_DataFactory *factory)
    : SIM_Data(factory), myTree(nullptr)
{
}

SIM_PointTree::~SIM_PointTree() { delete myTree; }

const GEO_PointTree *
SIM_PointTree::getTree() const
{
    initAlternateRepresentation();
    return myTree;
}

void
SIM_PointTree::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    delete myTree;
    myTree = nullptr;
}

void
SIM_PointTree::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    delete myTree;
    // The tree is made before the geometry is looked for, so a parent without geometry leaves an
    // empty tree and not a null pointer.
    myTree = new GEO_PointTree();
    GU_DetailHandle gdh;
    const SIM_Geometry *geo = SIM_Geometry::castWithGeometry(&parent, gdh);
    if (!geo)
        return;
    const GU_Detail *gdp = gdh.readLock();
    if (gdp)
    {
        UT_DMatrix4 xform;
        geo->getTransform(xform);
        // The transform is set ahead of build, so that the points are already placed by it when
        // the tree is made.
        myTree->setPointTransform(xform);
        myTree->build(gdp);
        myTree->harden();
    }
    gdh.unlock(gdp);
}

int64
SIM_PointTree::getMemorySizeSubclass() const
{
    return SIM_Data::getMemorySizeSubclass() + (myTree ? myTree->getMemoryUsage() : 0);
}

SIM_IMPLEMENT_DATATYPE(SIM_PointTree, SIM_Data, "Point Tree", SIM_Data::getEmptyDopDescription())
