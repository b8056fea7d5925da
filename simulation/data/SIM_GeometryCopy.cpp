/*
 * Gives geometry data that solvers can edit in place. A caller locks the geometry or the
 * transform, which creates it if needed, edits it and then releases it, and the release announces
 * the change. Copying from another item fills in whatever the base class left unset, so the result
 * has its own data even if the source computes its own on request. Parameters are applied through
 * the same lock and release of the transform.
 */
#include "SIM_GeometryCopy.h"

#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"

SIM_GeometryCopy::SIM_GeometryCopy(const SIM_DataFactory *factory)
    : SIM_Geometry(factory), myGeometryLockCount(0), myTransformLockCount(0)
{
}

SIM_GeometryCopy::~SIM_GeometryCopy() {}

GU_DetailHandle
SIM_GeometryCopy::lockGeometry()
{
    ++myGeometryLockCount;
    if (myOwnGeometry.isNull())
        setOwnGeometry(new GU_Detail());
    return myOwnGeometry;
}

void
SIM_GeometryCopy::releaseGeometry()
{
    --myGeometryLockCount;
    // Signalled here and not in lockGeometry(), because the edits take place between the two
    // calls.
    handleModification(-1);
}

UT_DMatrix4 *
SIM_GeometryCopy::lockTransform()
{
    ++myTransformLockCount;
    if (!myOwnTransform)
        setOwnTransform(new UT_DMatrix4(1.0));
    return myOwnTransform;
}

void
SIM_GeometryCopy::releaseTransform()
{
    --myTransformLockCount;
    handleModification(-1);
}

void
SIM_GeometryCopy::initializeSubclass()
{
    SIM_Geometry::initializeSubclass();
    myGeometryLockCount = 0;
    myTransformLockCount = 0;
}

void
SIM_GeometryCopy::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Geometry::makeEqualSubclass(source);
    const SIM_Geometry *src =
        static_cast<const SIM_Geometry *>(castConstPointerToType(source, "SIM_Geometry"));
    if (!src)
        return;
    // The base class copies only what the source owns. getGeometry() and getTransform() also reach
    // what a subclass supplies, so a source that owns nothing still yields a copy with its own
    // data.
    GU_DetailHandle gdh = src->getGeometry();
    if (!gdh.isNull() && myOwnGeometry.isNull())
        setOwnGeometryCopyOf(gdh);
    if (!myOwnTransform)
    {
        UT_DMatrix4 *xform = new UT_DMatrix4();
        src->getTransform(*xform);
        setOwnTransform(xform);
    }
}

void
SIM_GeometryCopy::setParametersSubclass(const SIM_Options &parms)
{
    // The lock makes sure there is a matrix to multiply, the identity at first. The parameters'
    // transform is multiplied onto what is there and doesn't replace it: with plain translations,
    // an own x of 3 and a parameter x of 2 give 5, and applying the same parameters again gives 7.
    UT_DMatrix4 *xform = lockTransform();
    UT_DMatrix4 parmxform;
    parms.getTransformFromOptions(parmxform);
    *xform *= parmxform;
    releaseTransform();
    SIM_Geometry::setParametersSubclass(parms);
}

const SIM_DopDescription *
SIM_GeometryCopy::getGeometryCopyDopDescription()
{
    // Static because the description built from the list is handed out by pointer and outlives the
    // call. The empty template at the end closes the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_ORD, 1, &PRMtrsName, nullptr, &PRMtrsMenu),
        PRM_Template(PRM_ORD, 1, &PRMxyzName, nullptr, &PRMxyzMenu),
        PRM_Template(PRM_XYZ_J, PRM_EXPORT_MED, 3, &PRMxlateName, PRMzeroDefaults, nullptr,
                     nullptr, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, PRM_EXPORT_MED, 3, &PRMrotName, PRMzeroDefaults, nullptr,
                     &PRMangleRange),
        PRM_Template(PRM_XYZ_J, PRM_EXPORT_MED, 3, &PRMscaleName, PRMoneDefaults),
        PRM_Template(PRM_XYZ_J, 3, &PRMpivotName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_FLT_J, 1, &PRMuscaleName, PRMoneDefaults, nullptr, &PRMuscaleRange),
        PRM_Template(PRM_STRING, 1, &SIMpositionpathName, &SIMpositionpathDefault),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "geometrycopy", "Geometry Copy",
                                                   "Geometry", "SIM_GeometryCopy", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_GeometryCopy, SIM_Geometry, "Geometry Copy",
                       getGeometryCopyDopDescription())
