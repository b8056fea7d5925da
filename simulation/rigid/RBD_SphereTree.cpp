#include "RBD_SphereTree.h"

RBD_SphereTree::RBD_SphereTree(const SIM_DataFactory *factory) : SIM_Data(factory) {}

RBD_SphereTree::~RBD_SphereTree() {}

SIM_IMPLEMENT_CLASSTYPE(RBD_SphereTree, SIM_Data)
