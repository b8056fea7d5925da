/*
 * Makes the core simulation types known to the process by creating one SIM_DataFactoryCreator for
 * each, then registers the voxel compression methods. Each row hands the creator the class's
 * static createDataFactory, which is why every listed class needs its header included above.
 * Nothing is registered when the library loads: the creators come into being when control first
 * passes through initializeSIM. A caller therefore has to run it before building an engine that
 * should create these types by name, as the gas test fixture does in its constructor.
 */
#include "SIM_Initialize.h"

#include "SIM_DataFactoryCreator.h"
#include "UT_VoxelTileCompress.h"

#include "SIM_ActiveValue.h"
#include "SIM_BVTree.h"
#include "SIM_BVTreeStructure.h"
#include "SIM_BlendFactor.h"
#include "SIM_ConAnchorAlignAxis.h"
#include "SIM_ConAnchorObjPointIdPos.h"
#include "SIM_ConAnchorObjPointIdRot.h"
#include "SIM_ConAnchorObjPointNumPos.h"
#include "SIM_ConAnchorObjPointNumRot.h"
#include "SIM_ConAnchorObjPrimPos.h"
#include "SIM_ConAnchorObjSpacePos.h"
#include "SIM_ConAnchorObjSpaceRot.h"
#include "SIM_ConAnchorWorldSpacePos.h"
#include "SIM_ConAnchorWorldSpaceRot.h"
#include "SIM_ConRelHard.h"
#include "SIM_ConRelNone.h"
#include "SIM_ConRelSpring.h"
#include "SIM_ConRelTwoState.h"
#include "SIM_Constraint.h"
#include "SIM_ColliderLabel.h"
#include "SIM_ColliderNone.h"
#include "SIM_ColliderPoint.h"
#include "SIM_Container.h"
#include "SIM_ContainerAlt.h"
#include "SIM_EmptyData.h"
#include "SIM_ForceBuoyancy.h"
#include "SIM_ForceDrag.h"
#include "SIM_ForceFan.h"
#include "SIM_ForceField.h"
#include "SIM_ForceGravity.h"
#include "SIM_ForceImpulse.h"
#include "SIM_ForceMagnet.h"
#include "SIM_ForcePoint.h"
#include "SIM_ForceReferenceFrame.h"
#include "SIM_ForceUniform.h"
#include "SIM_ForceVelImpulse.h"
#include "SIM_ForceVortex.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Impacts.h"
#include "SIM_IndexField.h"
#include "SIM_IndexFieldVisualization.h"
#include "SIM_MaskField.h"
#include "SIM_MatrixField.h"
#include "SIM_MatrixFieldVisualization.h"
#include "SIM_Motion.h"
#include "SIM_NoiseStandard.h"
#include "SIM_POPShapeMatch.h"
#include "SIM_ParticleFieldVisualization.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PointMapping.h"
#include "SIM_PointTree.h"
#include "SIM_PositionComposite.h"
#include "SIM_PositionSimple.h"
#include "SIM_RandomTwister.h"
#include "SIM_RayIntersect.h"
#include "SIM_RelationshipCollide.h"
#include "SIM_RelationshipEmpty.h"
#include "SIM_RelationshipGroup.h"
#include "SIM_RelationshipPump.h"
#include "SIM_RelationshipSink.h"
#include "SIM_RelationshipSource.h"
#include "SIM_RenderParms.h"
#include "SIM_SDF.h"
#include "SIM_ScalarField.h"
#include "SIM_ScalarFieldVisualization.h"
#include "SIM_SolverBlend.h"
#include "SIM_SolverCopy.h"
#include "SIM_SolverMulti.h"
#include "SIM_SolverStatic.h"
#include "SIM_SolverSwitch.h"
#include "SIM_SwitchValue.h"
#include "SIM_TriangulatedGeometry.h"
#include "SIM_VectorField.h"
#include "SIM_VectorFieldVisualization.h"

// A registered type: one creator, made on the first call only and
// destroyed at exit (in the reverse order), leaving the creator list.
#define SIM_REGISTER_TYPE(CLASS)                                                         \
    static SIM_DataFactoryCreator CLASS##Creator(CLASS::createDataFactory);
// A type whose class is not in this library yet: its row keeps its place
// in the order.  Registering it is a change to SIM_REGISTER_TYPE and an
// include above.
#define SIM_TYPE_NOT_BUILT(CLASS)

// Each row expands to a static local named after its class: the SIM_SDF row declares
// SIM_SDFCreator, built from SIM_SDF::createDataFactory. The language initializes such a variable
// once, even when threads make the first call together, so a second call passes over the rows
// without adding creators. Should a constructor throw, the rows before it stay registered and the
// next call resumes at the failed one. The compression call at the end is a plain statement and
// has no such guard, so it runs again on every call. The C linkage keeps the exported symbol free
// of C++ name mangling.
extern "C" void
initializeSIM()
{
    // The order of the rows is the order in which the creators are constructed, and it is not
    // alphabetical throughout: the matrix field rows, for instance, follow the vector field ones.
    // Moving a row changes both that order and the reversed one at exit. A new type takes an
    // include and one row; the macro supplies the semicolon, so the rows carry none. Listing a
    // class twice fails to compile, because both rows would declare the same variable. The
    // function createDataFactory is passed on here, not called by the row itself.
    SIM_REGISTER_TYPE(SIM_ActiveValue)
    SIM_REGISTER_TYPE(SIM_BlendFactor)
    SIM_REGISTER_TYPE(SIM_BVTree)
    SIM_REGISTER_TYPE(SIM_BVTreeStructure)
    SIM_REGISTER_TYPE(SIM_ColliderLabel)
    SIM_REGISTER_TYPE(SIM_ColliderNone)
    SIM_REGISTER_TYPE(SIM_ColliderPoint)
    SIM_REGISTER_TYPE(SIM_ConAnchorAlignAxis)
    SIM_REGISTER_TYPE(SIM_ConAnchorWorldSpacePos)
    SIM_REGISTER_TYPE(SIM_ConAnchorWorldSpaceRot)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjPointIdPos)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjPointIdRot)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjPointNumPos)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjPointNumRot)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjPrimPos)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjSpacePos)
    SIM_REGISTER_TYPE(SIM_ConAnchorObjSpaceRot)
    SIM_REGISTER_TYPE(SIM_ConRelHard)
    SIM_REGISTER_TYPE(SIM_ConRelNone)
    SIM_REGISTER_TYPE(SIM_ConRelSpring)
    SIM_REGISTER_TYPE(SIM_ConRelTwoState)
    SIM_REGISTER_TYPE(SIM_Constraint)
    SIM_REGISTER_TYPE(SIM_Container)
    SIM_REGISTER_TYPE(SIM_ContainerAlt)
    SIM_REGISTER_TYPE(SIM_EmptyData)
    SIM_REGISTER_TYPE(SIM_ForceBuoyancy)
    SIM_REGISTER_TYPE(SIM_ForceDrag)
    SIM_REGISTER_TYPE(SIM_ForceFan)
    SIM_REGISTER_TYPE(SIM_ForceField)
    SIM_REGISTER_TYPE(SIM_ForceGravity)
    SIM_REGISTER_TYPE(SIM_ForceImpulse)
    SIM_REGISTER_TYPE(SIM_ForceMagnet)
    SIM_REGISTER_TYPE(SIM_ForcePoint)
    SIM_REGISTER_TYPE(SIM_ForceReferenceFrame)
    SIM_REGISTER_TYPE(SIM_ForceUniform)
    SIM_REGISTER_TYPE(SIM_ForceVelImpulse)
    SIM_REGISTER_TYPE(SIM_ForceVortex)
    SIM_REGISTER_TYPE(SIM_GeometryCopy)
    SIM_REGISTER_TYPE(SIM_Impacts)
    SIM_REGISTER_TYPE(SIM_IndexField)
    SIM_REGISTER_TYPE(SIM_IndexFieldVisualization)
    SIM_REGISTER_TYPE(SIM_MaskField)
    SIM_REGISTER_TYPE(SIM_Motion)
    SIM_REGISTER_TYPE(SIM_NoiseStandard)
    SIM_REGISTER_TYPE(SIM_ParticleFieldVisualization)
    SIM_REGISTER_TYPE(SIM_PhysicalParms)
    SIM_REGISTER_TYPE(SIM_PointMapping)
    SIM_REGISTER_TYPE(SIM_PointTree)
    SIM_REGISTER_TYPE(SIM_PositionComposite)
    SIM_REGISTER_TYPE(SIM_PositionSimple)
    SIM_REGISTER_TYPE(SIM_POPShapeMatch)
    SIM_REGISTER_TYPE(SIM_RandomTwister)
    SIM_REGISTER_TYPE(SIM_RayIntersect)
    SIM_REGISTER_TYPE(SIM_RelationshipCollide)
    SIM_REGISTER_TYPE(SIM_RelationshipGroup)
    SIM_REGISTER_TYPE(SIM_RelationshipSink)
    SIM_REGISTER_TYPE(SIM_RelationshipSource)
    SIM_REGISTER_TYPE(SIM_RelationshipEmpty)
    SIM_REGISTER_TYPE(SIM_RelationshipPump)
    SIM_REGISTER_TYPE(SIM_RenderParms)
    SIM_REGISTER_TYPE(SIM_ScalarField)
    SIM_REGISTER_TYPE(SIM_ScalarFieldVisualization)
    SIM_REGISTER_TYPE(SIM_VectorField)
    SIM_REGISTER_TYPE(SIM_VectorFieldVisualization)
    SIM_REGISTER_TYPE(SIM_MatrixField)
    SIM_REGISTER_TYPE(SIM_MatrixFieldVisualization)
    SIM_REGISTER_TYPE(SIM_SDF)
    SIM_REGISTER_TYPE(SIM_SolverBlend)
    SIM_REGISTER_TYPE(SIM_SolverCopy)
    SIM_REGISTER_TYPE(SIM_SolverMulti)
    SIM_REGISTER_TYPE(SIM_SolverStatic)
    SIM_REGISTER_TYPE(SIM_SolverSwitch)
    SIM_REGISTER_TYPE(SIM_SwitchValue)
    SIM_REGISTER_TYPE(SIM_TriangulatedGeometry)

    UT_RegisterVoxelCompressionMethods();
}
