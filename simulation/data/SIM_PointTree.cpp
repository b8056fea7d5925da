#include "SIM_PointTree.h"

#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"

SIM_PointTree::SIM_PointTree(const SIM_DataFactory *factory)
    : SIM_Data(factory), myTree(new GEO_PointTree())
{
}

SIM_PointTree::~SIM_PointTree() {}

const GEO_PointTree *
SIM_PointTree::getTree() const
{
    initAlternateRepresentation();
    return myTree.get();
}

void
SIM_PointTree::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    myTree->clear();
    const SIM_Geometry *geo =
        static_cast<const SIM_Geometry *>(castConstPointerToType(&parent, "SIM_Geometry"));
    if (!geo)
        return;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (gdp)
        myTree->build(gdp);
    gdh.unlock(gdp);
}

SIM_IMPLEMENT_DATATYPE(SIM_PointTree, SIM_Data, "Point Tree", SIM_Data::getEmptyDopDescription())
