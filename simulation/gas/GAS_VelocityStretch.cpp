/*
 * Deforms point attributes, primitive transforms and fields by the local velocity gradient over
 * one step. The velocity comes either from a vector field or from the points of a geometry, and
 * gas_VelInfo carries that source and the step length to all the workers. solveGasSubclass sets up
 * the source, holds its lock while the targets are processed, and picks a stretch method by the
 * type of each target. getDeformation supplies the matrix M for a position, and the workers build
 * A = I + M from it. Voxel work is split into jobs over the tiles, except when the point sampler
 * is in use.
 */
#include "GAS_VelocityStretch.h"

#include "GAS_SPH.h"
#include "GEO_AttributeHandleList.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Primitive.h"
#include "GEO_Quadric.h"
#include "GEO_Vertex.h"
#include "GOP_AttribListParse.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_Quaternion.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"
#include "gasPoints.h"

#include <cfloat>
#include <cmath>

namespace
{
// Turns a unit direction by A, keeping its length; tiny vectors are
// turned unnormalised.
UT_Vector3
turn(const UT_Vector3 &v, const UT_DMatrix3 &A)
{
    // If A sends (1,0,0) to (1,1,0), the vector (2,0,0) is first made a unit vector, becomes
    // (0.707,0.707,0) after normalising, and returns as (1.414,1.414,0), still of length 2. The
    // stretch in A thus affects only the direction.
    const float len2 = v.length2();
    const float L = std::sqrt(len2);
    UT_Vector3 n = v;
    if (len2 > FLT_MIN)
        n /= L;
    UT_Vector3 m = UT_Vector3(colVecMult(A, UT_Vector3D(n)));
    const float m2 = m.length2();
    if (m2 > FLT_MIN)
        m /= std::sqrt(m2);
    return m * L;
}

// One over the cube root of det A; 0 for a determinant of exactly 0.
float
volumeFactor(const UT_DMatrix3 &A)
{
    // A matrix that doubles all three axes has determinant 8 and gives 0.5. The cube root keeps
    // the sign, so a mirroring matrix gives a negative factor. The zero test prevents a division
    // by zero.
    double f = std::cbrt(A.determinant());
    if (f != 0)
        f = 1 / f;
    return (float)f;
}

// The first three ids are tested as bits and the others by equality. Passing this test is not
// enough on its own: the caller also needs the primitive to be a GEO_Quadric before it touches the
// transform.
bool
isTransformPrim(unsigned id)
{
    return (id & (GEOPRIMCIRCLE | GEOPRIMSPHERE | GEOPRIMTUBE)) != 0 || id == GEOPRIMMETABALL ||
           id == GEOPRIMMETASQUAD || id == GEOPRIMVOLUME;
}

// Runs a job body over a raw field's tiles: as jobs when the field has
// several tiles and the source may be sampled from several threads, else
// once on the calling thread.
template <typename Pack>
void
runFieldJobs(GAS_VelocityStretch *op,
             int (GAS_VelocityStretch::*method)(const Pack &, const UT_JobInfo &),
             const Pack &args, const SIM_RawField *field, const gas_VelInfo &info)
{
    // The sampler keeps search state of its own: one thread uses it.
    if (field->field()->numTiles() > 1 && !info.mySPH)
        UT_ThreadedAlgorithm::runInvokePartial(op, method, args);
    else
    {
        // Job 0 of 1 makes the partial range cover the whole field, so the same body serves both
        // ways of running.
        UT_Lock lock;
        (op->*method)(args, UT_JobInfo(0, 1, &lock));
    }
}
} // namespace

GAS_VelocityStretch::GAS_VelocityStretch(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_VelocityStretch::~GAS_VelocityStretch() {}

bool
GAS_VelocityStretch::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    gas_VelInfo info{nullptr, nullptr, nullptr, 0};
    info.myVelocity = getVectorField(obj, "velocity");
    SIM_GeometryCopy *velgeo = nullptr;
    GU_DetailHandle velgdh;
    const GU_Detail *velgdp = nullptr;
    GAS_SPH *sph = nullptr;
    // The option "velocity" may name a field or a geometry. The field is tried first, and the
    // sampler is built only when there is none; the operator fails only when neither exists.
    if (!info.myVelocity)
    {
        velgeo = getGeometryCopy(obj, "velocity");
        if (!velgeo)
            return false;
        velgdh = velgeo->lockGeometry();
        velgdp = velgdh.readLock();
        sph = new GAS_SPH;
        // A failed sampler leaves mySPH null. The operator then changes nothing but still returns
        // true.
        if (!velgdp || !sph->initialize(velgdp, true, nullptr, 1.0f, true))
        {
            delete sph;
            sph = nullptr;
        }
        info.mySPH = sph;
        info.myGdp = velgdp;
    }
    info.myDt = (float)getTimeStepLength(timestep);

    UT_String vattrib;
    getOptions().getOptionS("vattrib", vattrib);
    // Tested once up front, so that without a usable velocity no target is write-locked, rebuilt
    // or marked as modified.
    const bool sampleable =
        info.myVelocity ||
        (sph && const_cast<GU_Detail *>(velgdp)->getPointAttribute(vattrib.nonNullBuffer())
                    .isAttributeValid());
    if (sampleable)
    {
        SIM_DataArray geos;
        getMatchingData(geos, obj, "geo");
        for (unsigned i = 0; i < geos.entries(); ++i)
        {
            SIM_GeometryCopy *copy =
                static_cast<SIM_GeometryCopy *>(castPointerToType(geos(i), "SIM_GeometryCopy"));
            // The velocity geometry stays read-locked for the sampler.
            if (!copy || copy == velgeo)
                continue;
            GU_DetailHandle gdh = copy->lockGeometry();
            GU_Detail *gdp = gdh.writeLock();
            if (gdp)
                stretchByVelocity(gdp, info);
            copy->releaseGeometry();
            if (gdp)
                gdh.unlock(gdp);
        }
        SIM_DataArray fields;
        getMatchingData(fields, obj, "field");
        for (unsigned i = 0; i < fields.entries(); ++i)
        {
            if (SIM_ScalarField *s = static_cast<SIM_ScalarField *>(
                    castPointerToType(fields(i), "SIM_ScalarField")))
            {
                // Scalars are changed in place, since each voxel needs only its own old value and
                // the velocity. Vector and matrix fields cannot do this, because their voxels
                // sample other components.
                runFieldJobs(this, &GAS_VelocityStretch::stretchScalarFieldInvokePartial,
                             ScalarArgs(s->getField(), &info), s->getField(), info);
                s->handleModification();
            }
            else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                         castPointerToType(fields(i), "SIM_VectorField")))
                stretchByVelocity(v, info);
            else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                         castPointerToType(fields(i), "SIM_MatrixField")))
                stretchByVelocity(m, info);
        }
    }

    if (velgeo)
    {
        velgeo->releaseGeometry();
        if (velgdp)
            velgdh.unlock(velgdp);
    }
    delete sph;
    return true;
}

bool
GAS_VelocityStretch::getDeformation(const gas_VelInfo &info, const UT_Vector3 &pos,
                                    UT_DMatrix3 &M) const
{
    UT_DMatrix3 G;
    if (info.myVelocity)
        G = info.myVelocity->getGradient(pos);
    else if (info.mySPH && info.myGdp)
    {
        UT_String vattrib;
        getOptions().getOptionS("vattrib", vattrib);
        GEO_AttributeHandle v =
            const_cast<GU_Detail *>(info.myGdp)->getPointAttribute(vattrib.nonNullBuffer());
        if (!v.isAttributeValid())
            return false;
        // Row i is filled from the sampler's gradient for index i, so that G can be multiplied
        // with a column vector in the same way as the gradient of a velocity field.
        for (int i = 0; i < 3; ++i)
        {
            const UT_Vector3 row =
                info.mySPH->gradient(pos, v, GAS_SPH::SPH_KERNEL_POLY6, i, nullptr, true);
            for (int j = 0; j < 3; ++j)
                G(i, j) = row[j];
        }
    }
    else
        return false;
    // M is only the change over the step; callers add the identity. An entry G(0,1) of 5 with dt
    // 0.04 gives M(0,1) = 0.2, and I + M then leans (0,1,0) to (0.2,1,0). On a false return M may
    // hold non-finite numbers and must not be used.
    M = G * (double)info.myDt;
    // A velocity grid of no extent has no finite gradient.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(M(i, j)))
                return false;
    return true;
}

UT_DMatrix3
GAS_VelocityStretch::transformMatrix(const UT_DMatrix3 &A) const
{
    // Callers multiply the result onto a transform from the right, whereas A acts on column
    // vectors, hence the transpose when both options are on. With both off this would return S, so
    // the callers must leave before that case arises, and they do.
    const bool scale = getOptions().getOptionB("scalexforms");
    const bool rotate = getOptions().getOptionB("rotatexforms");
    if (scale && rotate)
        return A.transposed();
    UT_DMatrix3 R, S;
    A.splitRotationScale(R, S, 1e-6);
    return rotate ? R : S;
}

void
GAS_VelocityStretch::stretchByVelocity(GU_Detail *gdp, const gas_VelInfo &info)
{
    UT_String pattern;
    getOptions().getOptionS("attribs", pattern);
    const bool scale = getOptions().getOptionB("scalexforms");
    const bool rotate = getOptions().getOptionB("rotatexforms");
    GEO_AttributeHandleList attribs;
    attribs.bindDetail(gdp);
    GOP_AttribListParse::parseAttribList(pattern.nonNullBuffer(), attribs, GEO_POINT_DICT);
    // With no matching attribute there can still be work, because either transform option is
    // enough to change the primitives.
    if (attribs.entries() == 0 && !scale && !rotate)
        return;
    UT_DMatrix3 M;
    // Without a sampleable source nothing of this geometry is touched.
    if (!info.myVelocity && !getDeformation(info, UT_Vector3(0, 0, 0), M))
        return;

    UT_Interrupt *boss = UTgetInterrupt();
    const int npts = gdp->points().entries();
    for (int i = 0; i < npts && attribs.entries() > 0; ++i)
    {
        // Asks for an interrupt once per 128 points, starting with the first.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        if (!getDeformation(info, gasPointPosition(pt), M))
            continue;
        const UT_DMatrix3 A = UT_DMatrix3(1.0) + M;
        attribs.setElement(pt);
        // The rotation and the volume factor belong to the point, not to the attribute. Each is
        // worked out when the first attribute needs it and then shared by the others, which avoids
        // repeating the matrix split.
        bool haveRotation = false, haveFactor = false;
        UT_Quaternion r;
        float f = 1;
        for (int a = 0; a < attribs.entries(); ++a)
        {
            GEO_AttributeHandle *h = attribs(a);
            if (!h->isFloatOrVectorAttribute())
                continue;
            // The number of entries alone decides the treatment: three are turned as a direction,
            // four are rotated as a quaternion, one is scaled. Attributes of other sizes keep
            // their values, and a name plays no part.
            if (h->entries() == 3)
            {
                const UT_Vector3 v = h->getV3();
                const float len2 = v.length2();
                const float L = std::sqrt(len2);
                UT_Vector3 n = v;
                if (len2 > FLT_MIN)
                    n /= L;
                // n + M n is the same as A n. With M(0,1) = 0.2 as the only entry, (0,3,0) becomes
                // (0.2,1,0), is normalised and multiplied by L = 3, giving about (0.588,2.942,0).
                // A result that is not finite is not written.
                UT_Vector3 m = n + UT_Vector3(colVecMult(M, UT_Vector3D(n)));
                const float m2 = m.length2();
                if (m2 > FLT_MIN)
                    m /= std::sqrt(m2);
                if (std::isfinite((m * L).length2()))
                    h->setV3(m * L);
            }
            else if (h->entries() == 4)
            {
                if (!haveRotation)
                {
                    UT_DMatrix3 R, S;
                    // Only the rotation part of A goes into the quaternion; the scale part S is
                    // dropped here.
                    A.splitRotationScale(R, S, 1e-6);
                    r.updateFromRotationMatrix(R);
                    haveRotation = true;
                }
                UT_Quaternion q = h->getQ();
                q *= r;
                h->setQ(q);
            }
            else if (h->entries() == 1)
            {
                if (!haveFactor)
                {
                    f = volumeFactor(A);
                    haveFactor = true;
                }
                // The factor is applied only if the product is finite, so an overflow leaves the
                // old value in place.
                if (std::isfinite(h->getF() * f))
                    h->setF(h->getF() * f);
            }
        }
    }

    if (!scale && !rotate)
        return;
    for (int p = 0; p < gdp->primitives().entries(); ++p)
    {
        GEO_Primitive *prim = gdp->primitives()(p);
        if (!isTransformPrim(prim->getPrimitiveId()) || prim->getVertexCount() == 0)
            continue;
        GEO_Quadric *quadric = dynamic_cast<GEO_Quadric *>(prim);
        // The point of the first vertex stands for the whole primitive, so the gradient is sampled
        // once, there. The vertex count was checked above because vertex 0 must exist.
        const GEO_Point *pt = prim->getVertex(0).getPt();
        if (!quadric || !pt || !getDeformation(info, gasPointPosition(pt), M))
            continue;
        const UT_Matrix3 B(transformMatrix(UT_DMatrix3(1.0) + M));
        UT_Matrix3 T = quadric->getTransform();
        // The order matters: the deformation comes after the transform the primitive already has.
        T *= B;
        quadric->setTransform(T);
    }
}

void
GAS_VelocityStretch::stretchByVelocity(SIM_VectorField *field, const gas_VelInfo &info)
{
    SIM_RawField *out[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        out[axis] = new SIM_RawField;
        // The new grid takes the layout of the old one, because the job body reads the old voxel
        // with the same indices it writes.
        out[axis]->match(*field->getField(axis));
        runFieldJobs(this, &GAS_VelocityStretch::stretchVectorFieldInvokePartial,
                     VectorArgs(out[axis], axis, field, &info), out[axis], info);
    }
    // The components are exchanged only after all three are finished. Each job samples the whole
    // old vector, and the field may itself be the velocity source, so an earlier exchange would
    // mix new values into the remaining axes.
    for (int axis = 0; axis < 3; ++axis)
        field->setField(axis, out[axis]);
    field->handleModification();
}

void
GAS_VelocityStretch::stretchByVelocity(SIM_MatrixField *field, const gas_VelInfo &info)
{
    // Matrix fields are treated as transforms, so they follow the two transform options and stay
    // untouched when both are off.
    if (!getOptions().getOptionB("scalexforms") && !getOptions().getOptionB("rotatexforms"))
        return;
    SIM_RawField *out[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            SIM_RawField *o = out[r * 3 + c] = new SIM_RawField;
            o->match(*field->getField(r, c));
            runFieldJobs(this, &GAS_VelocityStretch::stretchMatrixFieldInvokePartial,
                         MatrixArgs(o, r, c, field, &info), o, info);
        }
    // As with vectors, all nine entries are computed from the old matrices before the first one is
    // replaced.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            field->setField(r, c, out[r * 3 + c]);
    field->handleModification();
}

void
GAS_VelocityStretch::stretchScalarFieldPartial(SIM_RawField *field, const gas_VelInfo *info,
                                               const UT_JobInfo &job)
{
    UT_VoxelArrayIteratorF vit;
    field->getPartialRange(vit, job);
    UT_Interrupt *boss = UTgetInterrupt();
    UT_DMatrix3 M;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        UT_Vector3 p;
        field->indexToPos(vit.x(), vit.y(), vit.z(), p);
        // Where no gradient is available the voxel keeps its value, which equals a deformation of
        // the identity.
        if (!getDeformation(*info, p, M))
            continue;
        const float value = vit.getValue() * volumeFactor(UT_DMatrix3(1.0) + M);
        if (std::isfinite(value))
            vit.setValue(value);
    }
}

void
GAS_VelocityStretch::stretchVectorFieldPartial(SIM_RawField *out, int axis,
                                               const SIM_VectorField *source,
                                               const gas_VelInfo *info, const UT_JobInfo &job)
{
    UT_VoxelArrayIteratorF vit;
    out->getPartialRange(vit, job);
    UT_Interrupt *boss = UTgetInterrupt();
    UT_DMatrix3 M;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        UT_Vector3 p;
        out->indexToPos(vit.x(), vit.y(), vit.z(), p);
        const float old = source->getField(axis)->field()->getValue(vit.x(), vit.y(), vit.z());
        // Turning mixes the components, so the full vector is sampled at this voxel's position
        // although only one component is stored. old is read by index instead, which gives the
        // voxel's exact value as the fallback.
        const UT_Vector3 v = source->getValue(p);
        const float value = getDeformation(*info, p, M) ? turn(v, UT_DMatrix3(1.0) + M)[axis] : old;
        // A grid of no extent samples no finite value: the voxel keeps its own.
        vit.setValue(std::isfinite(value) ? value : old);
    }
}

void
GAS_VelocityStretch::stretchMatrixFieldPartial(SIM_RawField *out, int row, int col,
                                               const SIM_MatrixField *source,
                                               const gas_VelInfo *info, const UT_JobInfo &job)
{
    UT_VoxelArrayIteratorF vit;
    out->getPartialRange(vit, job);
    UT_Interrupt *boss = UTgetInterrupt();
    UT_DMatrix3 M;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        UT_Vector3 p;
        out->indexToPos(vit.x(), vit.y(), vit.z(), p);
        UT_Matrix3 T;
        // One entry of the product depends on a whole row of T, so the matrix is gathered at this
        // position and multiplied in full for each of the nine outputs. Without a deformation the
        // sampled entry is stored as it is.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                T(r, c) = source->getField(r, c)->getValue(p);
        if (getDeformation(*info, p, M))
            T *= UT_Matrix3(transformMatrix(UT_DMatrix3(1.0) + M));
        const float old = source->getField(row, col)->field()->getValue(vit.x(), vit.y(), vit.z());
        vit.setValue(std::isfinite(T(row, col)) ? T(row, col) : old);
    }
}

const SIM_DopDescription *
GAS_VelocityStretch::getDopDescription()
{
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theVAttrib("vattrib", "Velocity Attribute");
    static PRM_Name theField("field", "Field");
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theAttribs("attribs", "Attributes");
    static PRM_Name theScale("scalexforms", "Scale Transforms");
    static PRM_Name theRotate("rotatexforms", "Rotate Transforms");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static PRM_Default theV(0, "v");
    // The default list reaches all three treatments: N and up are turned, orient is rotated and
    // pscale is scaled.
    static PRM_Default theAttribList(0, "N up orient pscale");
    // By default rotation is on and scaling off, so transforms and matrix fields receive only the
    // rotation part of the deformation. The names must match the option strings read above and in
    // the base class.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theVAttrib, &theV),
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theAttribs, &theAttribList),
        PRM_Template(PRM_TOGGLE, 1, &theScale, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theRotate, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasvelocitystretch", "Gas Velocity Stretch",
                                             "VelocityStretch", "GAS_VelocityStretch",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_VelocityStretch, GAS_SubSolver, "Gas Velocity Stretch",
                       getDopDescription())
