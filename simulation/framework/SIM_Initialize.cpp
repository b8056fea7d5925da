/*
 * Registers the built-in simulation data types by wrapping each createDataFactory function of a
 * static table in a SIM_DataFactoryCreator. The one entry point, initializeSIM, walks the table in
 * order on its first call and does nothing on later ones. The creators are heap objects held in a
 * vector that is itself on the heap, so static destruction at exit does not touch them.
 */
#include "SIM_Initialize.h"

#include "SIM_ActiveValue.h"
#include "SIM_BlendFactor.h"
#include "SIM_Container.h"
#include "SIM_ContainerAlt.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_EmptyData.h"
#include "SIM_IndexField.h"
#include "SIM_MaskField.h"
#include "SIM_MatrixField.h"
#include "SIM_BVTree.h"
#include "SIM_BVTreeStructure.h"
#include "SIM_ColliderLabel.h"
#include "SIM_ColliderNone.h"
#include "SIM_ColliderPoint.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Impacts.h"
#include "SIM_Motion.h"
#include "SIM_NoiseStandard.h"
#include "SIM_POPShapeMatch.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PointMapping.h"
#include "SIM_PointTree.h"
#include "SIM_PositionComposite.h"
#include "SIM_PositionSimple.h"
#include "SIM_RandomTwister.h"
#include "SIM_RayIntersect.h"
#include "SIM_RenderParms.h"
#include "SIM_TriangulatedGeometry.h"
#include "SIM_RelationshipCollide.h"
#include "SIM_SDF.h"
#include "SIM_ScalarField.h"
#include "SIM_RelationshipEmpty.h"
#include "SIM_RelationshipGroup.h"
#include "SIM_RelationshipPump.h"
#include "SIM_RelationshipSink.h"
#include "SIM_RelationshipSource.h"
#include "SIM_SolverBlend.h"
#include "SIM_SolverCopy.h"
#include "SIM_SolverMulti.h"
#include "SIM_SolverStatic.h"
#include "SIM_SolverSwitch.h"
#include "SIM_SwitchValue.h"
#include "SIM_VectorField.h"

#include <vector>

namespace
{
// Creators are made in the order of this table. A new built-in type needs its header included
// above and its createDataFactory added here; the loop in initializeSIM takes its length from the
// array, so no separate count has to be kept in step.
SIM_CreateDataFactoryFunc theCoreTypes[] = {
    SIM_Container::createDataFactory,   SIM_ContainerAlt::createDataFactory,
    SIM_EmptyData::createDataFactory,   SIM_ActiveValue::createDataFactory,
    SIM_BlendFactor::createDataFactory,
    SIM_RelationshipCollide::createDataFactory,
    SIM_RelationshipGroup::createDataFactory,
    SIM_RelationshipSink::createDataFactory,
    SIM_RelationshipSource::createDataFactory,
    SIM_RelationshipPump::createDataFactory,
    SIM_RelationshipEmpty::createDataFactory,
    SIM_SolverBlend::createDataFactory,
    SIM_SolverMulti::createDataFactory,
    SIM_SolverSwitch::createDataFactory,
    SIM_SolverCopy::createDataFactory,
    SIM_SolverStatic::createDataFactory,
    SIM_SwitchValue::createDataFactory,
    SIM_ColliderLabel::createDataFactory,
    SIM_ColliderNone::createDataFactory,
    SIM_ColliderPoint::createDataFactory,
    SIM_BVTreeStructure::createDataFactory,
    SIM_BVTree::createDataFactory,
    SIM_PositionSimple::createDataFactory,
    SIM_PositionComposite::createDataFactory,
    SIM_Motion::createDataFactory,
    SIM_GeometryCopy::createDataFactory,
    SIM_PointTree::createDataFactory,
    SIM_RayIntersect::createDataFactory,
    SIM_PointMapping::createDataFactory,
    SIM_TriangulatedGeometry::createDataFactory,
    SIM_PhysicalParms::createDataFactory,
    SIM_RenderParms::createDataFactory,
    SIM_POPShapeMatch::createDataFactory,
    SIM_NoiseStandard::createDataFactory,
    SIM_RandomTwister::createDataFactory,
    SIM_Impacts::createDataFactory,
    SIM_ScalarField::createDataFactory,
    SIM_VectorField::createDataFactory,
    SIM_MatrixField::createDataFactory,
    SIM_IndexField::createDataFactory,
    SIM_SDF::createDataFactory,
    SIM_MaskField::createDataFactory,
};
} // namespace

// C linkage gives the entry point an unmangled name, so it can be called from C or looked up by
// its plain name.
extern "C" void
initializeSIM()
{
    static bool theInitialized = false;
    if (theInitialized)
        return;
    // Set before the loop, so a nested call made while the creators are being built returns at
    // once instead of registering the types twice.
    theInitialized = true;
    // Kept until process exit.
    static std::vector<SIM_DataFactoryCreator *> *theCreators =
        new std::vector<SIM_DataFactoryCreator *>();
    for (SIM_CreateDataFactoryFunc f : theCoreTypes)
        theCreators->push_back(new SIM_DataFactoryCreator(f));
}
