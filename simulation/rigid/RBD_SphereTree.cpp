#include "RBD_SphereTree.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"

RBD_SphereTree::RBD_SphereTree(const SIM_DataFactory *factory) : SIM_Data(factory) {}

RBD_SphereTree::~RBD_SphereTree() {}

bool
RBD_SphereTree::loadSubclass(UT_IStream &is)
{
    const bool ok = SIM_Data::loadSubclass(is);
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
