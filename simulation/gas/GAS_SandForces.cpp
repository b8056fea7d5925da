/*
 * Runs the sand update in three passes over the grids. The first walks the cells, takes the
 * velocity gradient and writes a stress matrix per cell into the strain field, marking in a mask
 * the cells that the yield test finds rigid. The second groups the marked cells into connected
 * regions and fits a translation and a rotation to each. The third changes the velocity by the
 * stress divergence and blends in the region motion. Velocity is written only in that last pass,
 * so the gradients and region sums all see the field as it came in.
 */
#include "GAS_SandForces.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_DMatrix3.h"
#include "UT_Interrupt.h"
#include "UT_Vector3Array.h"
#include "UT_VoxelArrayIterator.h"

#include <cmath>
#include <vector>

namespace
{
// The fade across the surface band; false where the position is skipped.
struct SurfaceWeight
{
    explicit SurfaceWeight(const SIM_ScalarField *surface)
        : mySurface(surface), myD(surface ? surface->getVoxelDiameter() : 0.0f)
    {
    }
    // The weight falls linearly from 1 at one voxel diameter inside the surface to 0 at one
    // diameter outside. With a diameter of 0.2, a distance of 0.1 gives 1 - 0.3 / 0.4 = 0.25.
    // Without a surface it is 1 everywhere.
    bool operator()(const UT_Vector3 &x, float &w) const
    {
        w = 1;
        if (!mySurface)
            return true;
        const float s = mySurface->getValue(x);
        if (!(myD > 0))
        {
            // No band to fade across: the hard inside test.
            w = s <= 0 ? 1.0f : 0.0f;
            // A position outside still returns true here, with weight 0, so callers must handle a
            // zero weight as well as a skip.
            return true;
        }
        w = 1 - (s + myD) / (2 * myD);
        if (w < 0)
            return false;
        if (w > 1)
            w = 1;
        return true;
    }
    const SIM_ScalarField *mySurface;
    float myD;
};

struct Region
{
    UT_Vector3 myV = UT_Vector3(0, 0, 0), myX = UT_Vector3(0, 0, 0),
               myOmega = UT_Vector3(0, 0, 0);
    // Stays false for a region without usable sums; the velocity pass then ignores its cells.
    bool myRigid = false;
};
} // namespace

GAS_SandForces::GAS_SandForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_SandForces::~GAS_SandForces() {}

bool
GAS_SandForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    SIM_MatrixField *strain = getMatrixField(obj, "strain");
    const SIM_ScalarField *pressure = getScalarField(obj, "pressure");
    if (!velocity || !strain || !pressure)
        return true;
    addSandForces(velocity, surface, strain, pressure, (float)getTimeStepLength(timestep));
    return true;
}

void
GAS_SandForces::addSandForces(SIM_VectorField *velocity, const SIM_ScalarField *surface,
                              SIM_MatrixField *strain, const SIM_ScalarField *pressure, float h)
{
    // Both stresses divide by the step length: without a step there is
    // nothing to apply.
    if (h == 0 || !std::isfinite(h))
        return;
    const float sphi = (float)std::sin(getOptions().getOptionF("frictionangle") * 0.017453292f);
    const float c = (float)getOptions().getOptionF("cohesion");
    const SurfaceWeight weight(surface);
    const UT_Vector3 e = velocity->getVoxelSize(0);
    const float area[3] = {e.y() * e.z(), e.z() * e.x(), e.x() * e.y()};
    float T[3][3];
    // Each stress entry is scaled by the geometric mean of two face areas, which on cubic cells is
    // just the face area: edges of 0.1 give 0.01 throughout.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            T[a][b] = std::sqrt(area[a] * area[b]);
    const float sqrt3 = 1 / std::sqrt(1.0f / 3.0f);

    // Cells skipped by the loop below write nothing, so their stress must already be zero and not
    // left from an earlier step.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            strain->getField(r, col)->fieldNC()->constant(0);
    // The mask starts at 1 and rigid cells are set to -1; its sign is what tells them apart later.
    SIM_RawField mask;
    mask.match(*strain->getField(0, 0));
    mask.fieldNC()->constant(1);
    UT_VoxelArrayF *maskv = mask.fieldNC();

    UT_Interrupt *boss = UTgetInterrupt();
    const SIM_RawField *vx = velocity->getField(0);
    int xres, yres, zres;
    vx->getVoxelRes(xres, yres, zres);
    bool stop = false;
    for (int k = 0; k < zres && !stop; ++k)
        for (int j = 0; j < yres; ++j)
        {
            if (boss->opInterrupt())
            {
                // Ends the outer loop too, and keeps the velocity pass from applying a half-built
                // stress.
                stop = true;
                break;
            }
            for (int i = 0; i < xres; ++i)
            {
                UT_Vector3 x;
                vx->cellIndexToPos(i, j, k, x);
                float W;
                if (!weight(x, W))
                    continue;
                UT_Matrix3 G;
                for (int a = 0; a < 3; ++a)
                {
                    const UT_Vector3 g = velocity->getField(a)->getGradient(x);
                    for (int b = 0; b < 3; ++b)
                        G(a, b) = g[b];
                }
                // Adding the transpose cancels pure spin, so a body that only turns has D = 0.
                const UT_Matrix3 D = G + G.transposed();
                const float q = pressure->getValue(x) / h;
                // The stress that opposes the whole deformation within the step. The minus sign
                // makes compression positive: squeezing along an axis gives a negative diagonal
                // entry in D and a positive one in M.
                UT_Matrix3 M;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        M(a, b) = -(W / h) * (D(a, b) * T[a][b]);
                bool rigid = false;
                // A grid of no extent gives no finite strain rate: no stress.
                if (!std::isfinite(M.getEuclideanNorm2()) || !std::isfinite(q))
                    continue;
                // At zero weight M is zero, and any positive cohesion would pass the test and mark
                // a cell outside the surface as rigid.
                if (W != 0)
                {
                    // Splits M into its mean m and a shear part of size tau, then asks whether
                    // friction and cohesion can hold that shear. With a sine of 0.5, m = 4 and no
                    // cohesion the limit is 2: tau = 1 gives 1.73 and the cell is rigid, tau = 1.2
                    // gives 2.08 and it flows.
                    const float m = (M(0, 0) + M(1, 1) + M(2, 2)) / 3;
                    UT_Matrix3 dev = M;
                    for (int a = 0; a < 3; ++a)
                        dev(a, a) -= m;
                    const float tau = dev.getEuclideanNorm() / std::sqrt(2.0f);
                    rigid = sphi * m + c > sqrt3 * tau;
                }
                UT_Matrix3 S;
                if (rigid)
                {
                    S = M;
                    if (maskv->isValidIndex(i, j, k))
                        maskv->setValue(i, j, k, -1);
                }
                else
                {
                    // The flowing stress acts against D with a size set by friction and pressure,
                    // not by the rate of deformation: a sine of 0.5 and q = 10 give a norm of
                    // 1.732 * 0.5 * 10 = 8.66.
                    const float dn = D.getEuclideanNorm();
                    if (dn > 1e-5f)
                        S = D * (-sqrt3 * sphi * q / dn);
                }
                // Cells past a smaller strain grid have nowhere to go.
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                    {
                        UT_VoxelArrayF *sv = strain->getField(a, b)->fieldNC();
                        if (sv->isValidIndex(i, j, k))
                            sv->setValue(i, j, k, S(a, b));
                    }
            }
        }

    SIM_RawIndexField regions;
    int64 count = regions.computeConnectedComponents(mask);
    if (count < 0)
        count = 0;
    std::vector<Region> rigid((size_t)count);
    const UT_VoxelArrayI &ids = *regions.field();
    // Visits the weighted voxels of region r.
    const auto forRegion = [&](int64 r, const auto &visit) {
        // Each call walks the whole mask, so the cost grows with regions times voxels.
        UT_VoxelArrayIteratorF vit(maskv);
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            if (ids.getValue(vit.x(), vit.y(), vit.z()) != r)
                continue;
            UT_Vector3 x;
            mask.indexToPos(vit.x(), vit.y(), vit.z(), x);
            float W;
            if (weight(x, W))
                visit(x, W);
        }
    };
    for (int64 r = 0; r < count; ++r)
    {
        Region &region = rigid[(size_t)r];
        // First pass: the weighted mean velocity and centre. Weights 1 and 0.5 on velocities 2 and
        // 5 give 4.5 / 1.5 = 3.
        UT_Vector3D sumu(0, 0, 0), sumx(0, 0, 0);
        double sumw = 0;
        forRegion(r, [&](const UT_Vector3 &x, float W) {
            const UT_Vector3 u = velocity->getValue(x);
            sumu += UT_Vector3D(u) * (double)W;
            sumx += UT_Vector3D(x) * (double)W;
            sumw += W;
        });
        // A region whose voxels all weigh nothing has no motion to impose.
        if (!(sumw > 0) || !std::isfinite(sumu.length2()) || !std::isfinite(sumx.length2()))
            continue;
        region.myV = UT_Vector3(sumu / sumw);
        region.myX = UT_Vector3(sumx / sumw);
        region.myRigid = true;
        UT_Vector3D L(0, 0, 0);
        UT_DMatrix3 I;
        // Second pass, which needs the centre from the first. Offsets from that centre have a
        // weighted sum near zero, so the mean velocity drops out of L without being subtracted.
        forRegion(r, [&](const UT_Vector3 &x, float W) {
            const UT_Vector3D p(x - region.myX);
            const UT_Vector3D u(velocity->getValue(x));
            L += cross(p, u) * (double)W;
            const double p2 = p.length2();
            // Adds the cell's share of the inertia tensor: weight 1 at offset (2, 0, 0) adds 4 to
            // the y and z diagonal entries and nothing to x.
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    I(a, b) += W * ((a == b ? p2 : 0.0) - p[a] * p[b]);
        });
        // A singular tensor (one cell, a line of cells) gives no rotation:
        // the pseudo-inverse drops the directions it cannot resolve.
        I.safeInvertSymmetric((double)1e-6f);
        const UT_Vector3D omega = rowVecMult(L, I);
        // Without a finite rotation the region still moves at its mean velocity.
        region.myOmega = std::isfinite(omega.length2()) ? UT_Vector3(omega) : UT_Vector3(0, 0, 0);
    }

    int xs[8], ys[8], zs[8], K;
    // A sample reads its own old value plus stress, mask and region data that this pass leaves
    // alone, so writing in place is independent of order.
    for (int a = 0; a < 3 && !stop; ++a)
    {
        SIM_RawField *comp = velocity->getField(a);
        const SIM_FieldSample sample = velocity->getVoxelSample(a);
        UT_VoxelArrayIteratorF vit(comp->fieldNC());
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            const int i = vit.x(), j = vit.y(), k = vit.z();
            UT_Vector3 x;
            velocity->indexToPos(a, i, j, k, x);
            float W;
            if (!weight(x, W))
                continue;
            float f = 0;
            for (int b = 0; b < 3; ++b)
                f += strain->getField(a, b)->getGradient(x)[b];
            // Compression is positive in the stress, so its divergence is subtracted. For the
            // rigid stress, the 1 / h in M cancels this h.
            float u = vit.getValue() - h * W * f;
            // Gathers the mask cells around this velocity sample; those in a usable region
            // contribute the velocity that region has at x.
            mask.getSamplePattern(sample, i, j, k, K, xs, ys, zs, true);
            float sum = 0;
            int n = 0;
            for (int s = 0; s < K; ++s)
            {
                if (!(maskv->getValue(xs[s], ys[s], zs[s]) < 0))
                    continue;
                const int64 r = ids.getValue(xs[s], ys[s], zs[s]);
                if (r < 0 || r >= count || !rigid[(size_t)r].myRigid)
                    continue;
                const Region &region = rigid[(size_t)r];
                sum += (region.myV + cross(region.myOmega, x - region.myX))[a];
                ++n;
            }
            if (n > 0)
            {
                // Blends by the share of rigid cells, so a sample on a region's edge moves partly
                // with it: one rigid cell of two, a rigid velocity of 3 and u = 1 give 1.5 + 0.5 =
                // 2.
                const float frac = (float)n / (float)K;
                u = (sum / (float)n) * frac + (1 - frac) * u;
            }
            if (std::isfinite(u))
                vit.setValue(u);
        }
    }
    // The component arrays were written directly, so the field must be told that its data changed.
    velocity->handleModification();
}

const SIM_DopDescription *
GAS_SandForces::getDopDescription()
{
    // The templates keep pointers to these names, so they are static and outlive the call. The
    // angle and cohesion names must match the options addSandForces reads.
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name thePressure("pressure", "Pressure");
    static PRM_Name theStrain("strain", "Strain");
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theAngle("frictionangle", "Friction Angle");
    static PRM_Name theCohesion("cohesion", "Cohesive Strength");
    static PRM_Name theUseTimestep("usetimestep", "Use Timestep");
    static PRM_Name theTimeScale("timescale", "Time Scale");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &thePressure),
        PRM_Template(PRM_STRING, 1, &theStrain),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_ANGLE_J, 1, &theAngle, PRM20Defaults, nullptr, &PRMangleRange),
        PRM_Template(PRM_FLT_J, 1, &theCohesion, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseTimestep, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theTimeScale, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gassandforces", "Gas Sand Forces",
                                             "SandForces", "GAS_SandForces", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SandForces, GAS_SubSolver, "Gas Sand Forces", getDopDescription())
