/*
 * Combines destination fields voxel by voxel with source fields or with properties of the objects
 * an index field names. The solve step pairs destinations with sources by position, splits scalar,
 * vector and matrix fields into single components and runs one of four job bodies on each
 * component. All four forward to eachVoxel, where null arguments and the blend flag select the
 * behaviour. That method scales both operands, mixes them, scales the result and may weigh it
 * against the destination. The time step travels through a member, so it has to be stored before a
 * job starts.
 */
#include "GAS_Calculate.h"

#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_Object.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"
#include "gasMixScales.h"

#include <cfloat>

GAS_Calculate::GAS_Calculate(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory), myTimeStep(0)
{
}

GAS_Calculate::~GAS_Calculate() {}

namespace
{
// Gives the operand that leaves the destination as it is when there is no source: 1 for multiply
// and divide, the lowest float for a maximum, the highest for a minimum, and 0 for the remaining
// kinds.
float
defaultSource(int type)
{
    switch (type)
    {
    case GAS_SubSolver::MIX_MUL:
    case GAS_SubSolver::MIX_DIV: return 1;
    case GAS_SubSolver::MIX_MAX: return -FLT_MAX;
    case GAS_SubSolver::MIX_MIN: return FLT_MAX;
    }
    return 0;
}

// The field's value at the destination voxel: the voxel itself when the
// two are aligned, else interpolated at its position.
float
valueAt(const SIM_RawField *field, bool aligned, int x, int y, int z, const UT_Vector3 &p)
{
    if (aligned)
        return (*field->field())(x, y, z);
    return field->getValue(p);
}
} // namespace

bool
GAS_Calculate::solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    // Stored before any job runs, because eachVoxel reads it from here and not from its arguments.
    myTimeStep = (float)timestep;
    SIM_DataArray sources, dests;
    getMatchingData(sources, obj, "fieldsrc");
    getMatchingData(dests, obj, "fielddst");
    const SIM_ScalarField *sb = getScalarField(obj, "srcblend");
    const SIM_ScalarField *db = getScalarField(obj, "dstblend");
    const SIM_RawField *srcblend = sb ? sb->getField() : nullptr;
    const SIM_RawField *dstblend = db ? db->getField() : nullptr;
    const SIM_IndexField *index = getIndexField(obj, "indexsrc");
    const bool blend = getOptions().getOptionI("blendmethod") != 0;

    for (unsigned i = 0; i < dests.entries(); ++i)
    {
        // Sources pair with destinations by position. With three destinations and two sources, the
        // third gets null and is mixed with the neutral operand; surplus sources are ignored.
        SIM_Data *src = i < sources.entries() ? sources(i) : nullptr;
        // Nine slots hold the largest case, a 3 x 3 matrix. A destination that is neither a
        // scalar, a vector nor a matrix field is skipped without being marked as modified.
        SIM_RawField *dcomp[9];
        const SIM_RawField *scomp[9] = {};
        int number[9] = {};
        int n = 0;
        if (SIM_ScalarField *d =
                static_cast<SIM_ScalarField *>(castPointerToType(dests(i), "SIM_ScalarField")))
        {
            // A source of another kind than the destination yields null here and is treated like a
            // missing one.
            const SIM_ScalarField *s =
                static_cast<const SIM_ScalarField *>(castConstPointerToType(src, "SIM_ScalarField"));
            dcomp[0] = d->getField();
            scomp[0] = s ? s->getField() : nullptr;
            n = 1;
        }
        else if (SIM_VectorField *d = static_cast<SIM_VectorField *>(
                     castPointerToType(dests(i), "SIM_VectorField")))
        {
            const SIM_VectorField *s =
                static_cast<const SIM_VectorField *>(castConstPointerToType(src, "SIM_VectorField"));
            for (; n < 3; ++n)
            {
                dcomp[n] = d->getField(n);
                scomp[n] = s ? s->getField(n) : nullptr;
                // Component of an object's velocity that this destination component reads when an
                // index field is used.
                number[n] = n;
            }
        }
        else if (SIM_MatrixField *d = static_cast<SIM_MatrixField *>(
                     castPointerToType(dests(i), "SIM_MatrixField")))
        {
            const SIM_MatrixField *s =
                static_cast<const SIM_MatrixField *>(castConstPointerToType(src, "SIM_MatrixField"));
            for (; n < 9; ++n)
            {
                // Row by row: n = 5 is row 1, column 2.
                dcomp[n] = d->getField(n / 3, n % 3);
                scomp[n] = s ? s->getField(n / 3, n % 3) : nullptr;
                // The row selects the velocity component, so the three entries of a row read the
                // same one: n = 3, 4 and 5 all use component 1.
                number[n] = n / 3;
            }
        }
        else
            continue;

        for (int c = 0; c < n; ++c)
        {
            // An index field takes precedence: the paired source is not read at all, though its
            // blend weight still is.
            if (index)
            {
                UT_Lock lock;
                // Job 0 of 1 covers the whole field in the calling thread.
                UT_JobInfo info(0, 1, &lock);
                if (blend)
                    blendEachVoxelIndexPartial(engine, dcomp[c], index, number[c], dstblend,
                                               srcblend, info);
                else
                    mixEachVoxelIndexPartial(engine, dcomp[c], index, number[c], info);
            }
            else if (dcomp[c]->field()->numTiles() > 1)
            {
                // Only fields of several tiles go through the threaded runner. Each pack must list
                // its arguments in the order of the matching typedef in the header.
                if (blend)
                    UT_ThreadedAlgorithm::runInvokePartial(
                        this, &GAS_Calculate::blendEachVoxelInvokePartial,
                        BlendArgs(dcomp[c], scomp[c], dstblend, srcblend));
                else
                    UT_ThreadedAlgorithm::runInvokePartial(
                        this, &GAS_Calculate::mixEachVoxelInvokePartial,
                        MixArgs(dcomp[c], scomp[c]));
            }
            else
            {
                UT_Lock lock;
                UT_JobInfo info(0, 1, &lock);
                if (blend)
                    blendEachVoxelPartial(dcomp[c], scomp[c], dstblend, srcblend, info);
                else
                    mixEachVoxelPartial(dcomp[c], scomp[c], info);
            }
        }
        // Called once per destination, after its last component has been written.
        dests(i)->handleModification();
    }
    return true;
}

void
GAS_Calculate::mixEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src,
                                   const UT_JobInfo &info)
{
    // The null engine and index make eachVoxel read src; the component number plays no part then.
    eachVoxel(dst, src, nullptr, nullptr, 0, false, nullptr, nullptr, info);
}

void
GAS_Calculate::mixEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                        const SIM_IndexField *index, int component,
                                        const UT_JobInfo &info)
{
    // With src null and an index given, the operand comes from the object found at each voxel.
    eachVoxel(dst, nullptr, &engine, index, component, false, nullptr, nullptr, info);
}

void
GAS_Calculate::blendEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src,
                                     const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                                     const UT_JobInfo &info)
{
    eachVoxel(dst, src, nullptr, nullptr, 0, true, dstblend, srcblend, info);
}

void
GAS_Calculate::blendEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                          const SIM_IndexField *index, int component,
                                          const SIM_RawField *dstblend,
                                          const SIM_RawField *srcblend, const UT_JobInfo &info)
{
    eachVoxel(dst, nullptr, &engine, index, component, true, dstblend, srcblend, info);
}

// Each job visits its own part of dst and keeps its iterator and object cache in locals, so jobs
// share no changing state besides the field. For one voxel the order is: scale the destination,
// fetch and scale the source, mix, apply the post scale, then blend if asked.
void
GAS_Calculate::eachVoxel(SIM_RawField *dst, const SIM_RawField *src, const SIM_Engine *engine,
                         const SIM_IndexField *index, int component, bool blend,
                         const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                         const UT_JobInfo &info)
{
    const SIM_Options &o = getOptions();
    const int type = (int)o.getOptionI("calculationtype");
    const float dt = myTimeStep;
    // Read once per job, ahead of the loop, since these constants are the same for all voxels.
    const gasMixScales k = gasReadMixScales(*this, dt);
    float ad = k.dstadd, md = k.dstmul, as = k.srcadd, ms = k.srcmul;
    float ap = k.postadd, mp = k.postmul;
    const int method = (int)o.getOptionI("blendmethod");
    const float dba = (float)o.getOptionF("dstblendpreadd");
    const float dbm = (float)o.getOptionF("dstblendpremul");
    const float sba = (float)o.getOptionF("srcblendpreadd");
    const float sbm = (float)o.getOptionF("srcblendpremul");
    const int property = (int)o.getOptionI("property");
    const float fallback = defaultSource(type);

    // Decided once per job: aligned fields are read by voxel index, which saves an interpolation
    // at each voxel.
    const bool srcaligned = src && src->isAligned(dst);
    const bool dbaligned = dstblend && dstblend->isAligned(dst);
    const bool sbaligned = srcblend && srcblend->isAligned(dst);
    // Remembers the last id so that a run of voxels inside one object costs a single lookup. The
    // start value -1 goes with a null object, so leading voxels with id -1 use the fallback
    // without asking the engine.
    int64 lastid = -1;
    const SIM_Object *object = nullptr;

    UT_Interrupt *boss = UTgetInterrupt();
    UT_VoxelArrayIteratorF vit;
    dst->getPartialRange(vit, info);
    // Lets tiles that end up constant be stored compactly again once the iterator leaves them.
    vit.setCompressOnExit(true);
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        // An interrupt ends this job only; voxels not yet reached keep their old values.
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        dst->indexToPos(x, y, z, p);
        // Multiplies first and adds afterwards, although the options are called "pre-add" and
        // "pre-mult": a value of 3 with multiplier 2 and addend 1 becomes 7, not 8. The source,
        // post and weight scales follow the same order.
        const float d = vit.getValue() * md + ad;
        float s;
        if (index)
        {
            const int64 id = index->getValue(p);
            if (id != lastid)
            {
                lastid = id;
                object = engine->getSimulationObjectFromId((int)id);
            }
            // Stays in place when the id names no object or the property has no value for this
            // component. Unlike the fallback for a missing source field, it still passes through
            // the source scale.
            float v = fallback;
            if (object)
            {
                // The numbers are positions in the property menu: 4 asks for the velocity with
                // both flags off, 5 sets the point flag and 6 the volume flag. Properties 0 to 3
                // are single numbers and go to component 0 only, so the y and z parts of a vector
                // destination get the fallback.
                if (property >= 4 && property <= 6)
                    v = object->getVelocityAtPosition(p, property == 6, property == 5)[component];
                else if (property >= 0 && property <= 3 && component == 0)
                    v = object->getPropertyAtPosition(p, (SIM_Property)property);
            }
            s = v * ms + as;
        }
        else if (src)
            s = valueAt(src, srcaligned, x, y, z, p) * ms + as;
        else
            s = fallback;
        // The post scale acts on the mixed value: a mix of 10 with multiplier 0.5 and addend 1
        // gives 6.
        const float r = mixValues((MIX_NAMES)type, d, s) * mp + ap;
        if (!blend)
        {
            vit.setValue(r);
            continue;
        }
        // A missing weight field counts as 0, which leaves the blend pre-add as a constant weight:
        // 0 * 1 + 0.5 = 0.5 at every voxel.
        const float wd = (dstblend ? valueAt(dstblend, dbaligned, x, y, z, p) : 0) * dbm + dba;
        const float ws = (srcblend ? valueAt(srcblend, sbaligned, x, y, z, p) : 0) * sbm + sba;
        // What a method writes when it keeps the destination. This is the scaled value, not the
        // stored one: a voxel of 3 with a destination multiplier of 2 ends up as 6.
        float result = d;
        switch (method)
        {
        case 1:
        {
            // Weighted average: wd = 1, ws = 3, d = 2 and r = 6 give (2 + 18) / 4 = 5. Weights
            // that cancel out keep d instead of dividing by zero.
            const float t = wd + ws;
            result = t == 0 ? d : (wd * d + ws * r) / t;
            break;
        }
        // The same sum without the division, so the numbers above give 20; weights that do not add
        // up to 1 change the overall level.
        case 2: result = wd * d + ws * r; break;
        case 3:
        {
            // Only the part of the source weight that exceeds the destination's counts. With wd =
            // 1 and ws = 3, e is 2 and the result for d = 2, r = 6 is (2 + 12) / 3, about 4.67. A
            // source weight at or below the destination's changes nothing.
            const float e = std::max(ws - wd, 0.0f);
            result = (e == 0 || e + wd == 0) ? d : (wd * d + e * r) / (e + wd);
            break;
        }
        // Here the weights act as signed distances: the new value is taken only where the source
        // is inside (negative) and the destination is not. ws = -0.1 with wd = 0 takes r; with wd
        // = -0.2 it keeps d.
        case 4: result = (ws < 0 && wd >= 0) ? r : d; break;
        }
        vit.setValue(result);
    }
}

const SIM_DopDescription *
GAS_Calculate::getDopDescription()
{
    static PRM_Name theDst("fielddst", "Dest Field");
    static PRM_Name theSrc("fieldsrc", "Source Field");
    static PRM_Name theIndex("indexsrc", "Source Index");
    static PRM_Name theProperty("property", "Source Property");
    static PRM_Name theDstBlend("dstblend", "Dest Blend");
    static PRM_Name theSrcBlend("srcblend", "Source Blend");
    static PRM_Name theType("calculationtype", "Calculation");
    static PRM_Name theBlendMethod("blendmethod", "Blend Method");
    static PRM_Name theDstTime("dsttimescale", "Dest Time Scale");
    static PRM_Name theDstAdd("dstpreadd", "Dest Pre-Add");
    static PRM_Name theDstMul("dstpremul", "Dest Pre-Mult");
    static PRM_Name theSrcTime("srctimescale", "Source Time Scale");
    static PRM_Name theSrcAdd("srcpreadd", "Source Pre-Add");
    static PRM_Name theSrcMul("srcpremul", "Source Pre-Mult");
    static PRM_Name thePostTime("posttimescale", "Post Time Scale");
    static PRM_Name thePostAdd("postadd", "Post-Add");
    static PRM_Name thePostMul("postmul", "Post-Mult");
    static PRM_Name theDbAdd("dstblendpreadd", "Dest Blend Pre-Add");
    static PRM_Name theDbMul("dstblendpremul", "Dest Blend Pre-Mult");
    static PRM_Name theSbAdd("srcblendpreadd", "Source Blend Pre-Add");
    static PRM_Name theSbMul("srcblendpremul", "Source Blend Pre-Mult");
    // Positions in this list are the property numbers eachVoxel tests, so a new entry in the
    // middle would shift the velocity range 4 to 6.
    static PRM_Name thePropertyItems[] = {
        PRM_Name("friction", "Friction"),
        PRM_Name("dynamicfriction", "Dynamic Friction"),
        PRM_Name("bounce", "Bounce"),
        PRM_Name("temperature", "Temperature"),
        PRM_Name("rigidvelocity", "Rigid Velocity"),
        PRM_Name("pointvelocity", "Point Velocity"),
        PRM_Name("volumevelocity", "Volume Velocity"),
        PRM_Name()};
    static PRM_ChoiceList thePropertyMenu(4097, thePropertyItems);
    // The position is the case number of the switch in eachVoxel; entry 0 turns blending off and
    // selects the mixing jobs.
    static PRM_Name theBlendItems[] = {
        PRM_Name("none", "No Blending"),       PRM_Name("wavg", "Weighted Average"),
        PRM_Name("wsum", "Weighted Sum"),      PRM_Name("netnewavg", "Net New Source"),
        PRM_Name("netnewsdf", "Net New Volume"), PRM_Name()};
    static PRM_ChoiceList theBlendMenu(4097, theBlendItems);
    // The default scales multiply by 1 and add 0, so an untouched node mixes the plain values.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theDst),
        PRM_Template(PRM_STRING, 1, &theSrc),
        PRM_Template(PRM_STRING, 1, &theIndex),
        PRM_Template(PRM_ORD, 1, &theProperty, nullptr, &thePropertyMenu),
        PRM_Template(PRM_STRING, 1, &theDstBlend),
        PRM_Template(PRM_STRING, 1, &theSrcBlend),
        PRM_Template(PRM_ORD, 1, &theType, nullptr, &GAS_SubSolver::ourMixMethodMenu),
        PRM_Template(PRM_ORD, 1, &theBlendMethod, nullptr, &theBlendMenu),
        PRM_Template(PRM_ORD, 1, &theDstTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &theDstAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDstMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &theSrcTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &theSrcAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSrcMul, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &thePostTime, nullptr, &GAS_SubSolver::ourTimeScaleMenu),
        PRM_Template(PRM_FLT_J, 1, &thePostAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &thePostMul, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDbAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDbMul, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSbAdd, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theSbMul, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gascalculate", "Gas Calculate", "Calculate",
                                             "GAS_Calculate", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Calculate, GAS_SubSolver, "Gas Calculate", getDopDescription())
