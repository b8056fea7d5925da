// Pressure projection of SIM_VectorField.
#include "SIM_VectorField.h"

#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "UT_IntArray.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"
#include "sim_FieldWalk.h"

namespace
{
// Offsets of the six face neighbours, lower then upper along x, y and z. The loops below depend on
// this order: n / 2 is the axis and an odd n is the upper side, so n = 3 is +y.
const int theDx[6] = {-1, 1, 0, 0, 0, 0};
const int theDy[6] = {0, 0, -1, 1, 0, 0};
const int theDz[6] = {0, 0, 0, 0, -1, 1};

// The value of a field at the centre of cell (x, y, z) of ref.
float
simValueAtCell(const SIM_RawField &field, const SIM_RawField &ref, int x, int y, int z)
{
    UT_Vector3 p;
    ref.indexToPos(x, y, z, p);
    return field.getValue(p);
}

// A region number at the centre of cell (x, y, z) of ref.
int64
simComponentAtCell(const SIM_RawIndexField &components, const SIM_RawField &ref, int x, int y,
                   int z)
{
    const UT_VoxelArrayI &c = *components.field();
    const UT_VoxelArrayF &r = *ref.field();
    // Equal resolutions let the cell index be used directly, which holds only if both grids cover
    // the same box. Otherwise the cell centre is looked up by position.
    if (c.getXRes() == r.getXRes() && c.getYRes() == r.getYRes() && c.getZRes() == r.getZRes())
        return c(x, y, z);
    UT_Vector3 p;
    ref.indexToPos(x, y, z, p);
    return components.getValue(p);
}

// Without a collision field no cell lies in a collider.
float
simCollisionAtCell(const SIM_RawField *collision, const SIM_RawField &ref, int x, int y, int z)
{
    return collision ? simValueAtCell(*collision, ref, x, y, z) : -1.0f;
}
} // namespace

// The sampling of component 0 picks the solver, and a sampling other than these two leaves the
// field unchanged. The centred path takes collision alone, so there the two output fields stay
// unwritten.
void
SIM_VectorField::projectToNonDivergent(const SIM_RawField *surface,
                                       const SIM_RawField *collision, SIM_RawField *pressureOut,
                                       bool preserveBubble, const SIM_RawField *goalDivergence,
                                       SIM_RawIndexField *componentsOut)
{
    const SIM_FieldSample sample = getVoxelSample(0);
    if (sample == SIM_SAMPLE_CENTER)
        projectToNonDivergentCenter(collision);
    else if (sample == SIM_SAMPLE_FACEX)
        projectToNonDivergentFace(surface, collision, pressureOut, preserveBubble,
                                  goalDivergence, componentsOut);
}

// Turns the face velocities into a divergence, solves for the pressure that cancels it, then
// subtracts the pressure gradient from each component. Regions with no opening first have their
// mean divergence removed, since a pressure solve closed on all sides has a solution only if its
// divergence sums to zero. With preserveBubble the regions go to the solver instead, with a flag
// for those reaching the grid's edge.
void
SIM_VectorField::projectToNonDivergentFace(const SIM_RawField *surface,
                                           const SIM_RawField *collision,
                                           SIM_RawField *pressureOut, bool preserveBubble,
                                           const SIM_RawField *goalDivergence,
                                           SIM_RawIndexField *componentsOut)
{
    int nx, ny, nz;
    myFields[0]->getVoxelRes(nx, ny, nz);
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();

    SIM_RawField divergence;
    divergence.init(SIM_SAMPLE_CENTER, origin, size, nx, ny, nz);
    const SIM_RawField *velocity[3] = {myFields[0], myFields[1], myFields[2]};
    divergence.buildDivergenceFace(velocity);
    if (goalDivergence)
    {
        const UT_Vector3 &d = divergence.getVoxelSize();
        // The goal is weighted by minus the summed areas of three voxel faces: for a 1 by 2 by 3
        // voxel, -(2 + 6 + 3) = -11.
        const float k = -(d.x() * d.y() + d.y() * d.z() + d.x() * d.z());
        divergence.setScaleAdd(&divergence, k, goalDivergence);
    }

    SIM_RawIndexField index;
    index.match(divergence);
    index.buildIndex(surface, collision);

    SIM_RawIndexField localComponents;
    // The caller's field, when given, is the working field and so keeps the regions. Without a
    // surface neither branch that fills it is reached, and it stays as it came.
    SIM_RawIndexField &components = componentsOut ? *componentsOut : localComponents;
    UT_IntArray flags;
    bool bubble = preserveBubble;
    if (!surface)
    {
        bubble = false;
        bool closed = true;
        for (int a = 0; a < 3; ++a)
            closed = closed && myFields[a]->getBoundary(a) != SIM_BOUNDARY_NONE;
        // One axis with SIM_BOUNDARY_NONE is enough to let the surplus flow out. When all are
        // closed, the null surface and null components select the whole grid.
        if (closed)
            distributeBoundaryDivergenceToVolumeFace(divergence, nullptr, -1, nullptr);
    }
    else if (!bubble)
    {
        components.match(*surface);
        components.computeConnectedComponents(*surface);
        const int64 count = components.getMaxIndex();
        // A region that touches free air can push its surplus out there, so only sealed ones are
        // levelled.
        for (int64 c = 0; c < count; ++c)
            if (!hasSurfaceCell(divergence, surface, collision, (int)c, components))
                distributeBoundaryDivergenceToVolumeFace(divergence, surface, (int)c,
                                                         &components);
    }
    else
    {
        components.match(index);
        components.computeConnectedComponents(index);
        const int64 count = components.getMaxIndex() < 0 ? 0 : components.getMaxIndex();
        for (int64 i = 0; i < count; ++i)
            flags.append(0);
        const UT_VoxelArrayI &c = *components.field();
        const int res[3] = {c.getXRes(), c.getYRes(), c.getZRes()};
        for (int a = 0; a < 3; ++a)
        {
            // An interrupt leaves the remaining axes unscanned, so regions that touch the grid's
            // edge only there keep flag 0.
            if (UTgetInterrupt()->opInterrupt(-1))
                break;
            const int b = (a + 1) % 3, e = (a + 2) % 3;
            const int sides[2] = {0, res[a] - 1};
            for (int side : sides)
                for (int j = 0; j < res[b] && side >= 0; ++j)
                    for (int k = 0; k < res[e]; ++k)
                    {
                        int p[3];
                        p[a] = side;
                        p[b] = j;
                        p[e] = k;
                        const int64 id = c(p[0], p[1], p[2]);
                        if (id >= 0 && id < count)
                            flags(id) = 1;
                    }
        }
    }

    SIM_RawField localPressure;
    SIM_RawField &pressure = pressureOut ? *pressureOut : localPressure;
    pressure.init(SIM_SAMPLE_CENTER, origin, size, nx, ny, nz);
    for (int a = 0; a < 3; ++a)
        pressure.setBoundary(a, SIM_BOUNDARY_NONE);
    pressure.solvePressurePCG(divergence, index, velocity, bubble ? &components : nullptr,
                              bubble ? &flags : nullptr);

    for (int a = 0; a < 3; ++a)
    {
        const GradientArgs args(a, &pressure, &index);
        if (myFields[a]->field()->numTiles() > 1)
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &SIM_VectorField::applyPressureGradientFaceInvokePartial, args);
        else
        {
            UT_Lock lock;
            applyPressureGradientFacePartial(a, &pressure, &index, UT_JobInfo(0, 1, &lock));
        }
    }
}

// Lowers each face velocity by the pressure difference across the face over the voxel size. With 3
// above, 1 below and delta 0.5, the face loses 2 / 0.5 = 4. Each job writes only its own partial
// range and just reads pressure and index. An interrupt leaves the tiles not yet visited as they
// were, and the return value is 0 all the same.
int
SIM_VectorField::applyPressureGradientFacePartial(int axis, const SIM_RawField *pressure,
                                                  const SIM_RawIndexField *index,
                                                  const UT_JobInfo &info)
{
    SIM_RawField &field = *myFields[axis];
    const UT_VoxelArrayF &p = *pressure->field();
    const UT_VoxelArrayI *idx = index ? index->field() : nullptr;
    const int n = field.getVoxelRes(axis);
    const float delta = field.getVoxelSize()[axis];
    const bool open = field.getBoundary(axis) == SIM_BOUNDARY_NONE;
    UT_VoxelArrayIteratorF vit;
    field.getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && UTgetInterrupt()->opInterrupt(-1))
            break;
        int c[3] = {vit.x(), vit.y(), vit.z()};
        const int i = c[axis];
        float g;
        if (i == 0 || i == n)
        {
            if (!open || n == 0)
                continue;
            c[axis] = i == 0 ? 0 : n - 1;
            // The pressure beyond an open side is taken as 0, so the difference is p - 0 at the
            // lower end and 0 - p at the upper one.
            g = i == 0 ? p.getValue(c[0], c[1], c[2]) : -p.getValue(c[0], c[1], c[2]);
        }
        else
        {
            int lo[3] = {c[0], c[1], c[2]};
            lo[axis] = i - 1;
            // A face with a cell marked -1 on either side keeps its velocity. A null index lets
            // every inner face through.
            if (idx && ((*idx).getValue(c[0], c[1], c[2]) == -1 ||
                        (*idx).getValue(lo[0], lo[1], lo[2]) == -1))
                continue;
            g = p.getValue(c[0], c[1], c[2]) - p.getValue(lo[0], lo[1], lo[2]);
        }
        vit.setValue(vit.getValue() - g / delta);
    }
    return 0;
}

// Subtracts the mean from the selected cells so that they sum to zero up to rounding: 1, 2 and 6
// become -2, -1 and 3. The selection reads only surface and components, so changing divergence in
// the second walk can't alter which cells are chosen. With no cell selected the mean is 0 and
// nothing is divided.
void
SIM_VectorField::distributeBoundaryDivergenceToVolumeFace(SIM_RawField &divergence,
                                                          const SIM_RawField *surface,
                                                          int component,
                                                          const SIM_RawIndexField *components)
{
    auto selected = [&](const UT_VoxelArrayIteratorF &vit) {
        const int x = vit.x(), y = vit.y(), z = vit.z();
        if (components &&
            simComponentAtCell(*components, divergence, x, y, z) != (int64)component)
            return false;
        return !surface || simValueAtCell(*surface, divergence, x, y, z) <= 0.0f;
    };
    double sum = 0;
    int64 count = 0;
    sim_walkVoxels(*divergence.field(), false, [&](UT_VoxelArrayIteratorF &vit) {
        if (selected(vit))
        {
            sum += vit.getValue();
            ++count;
        }
    });
    const float mean = count ? (float)(sum / (double)count) : 0.0f;
    sim_walkVoxels(*divergence.field(), true, [&](UT_VoxelArrayIteratorF &vit) {
        if (selected(vit))
            vit.setValue(vit.getValue() - mean);
    });
}

// Looks for a cell of the region, at surface <= 0, with a face neighbour in free air. Air inside a
// collider or beyond the grid doesn't count, so a region enclosed by those is reported as sealed.
// An interrupt also ends the search with false.
bool
SIM_VectorField::hasSurfaceCell(SIM_RawField &divergence, const SIM_RawField *surface,
                                const SIM_RawField *collision, int component,
                                const SIM_RawIndexField &components) const
{
    if (!surface)
        return false;
    const UT_VoxelArrayF &d = *divergence.field();
    bool found = false;
    UT_VoxelArrayIteratorF vit(const_cast<UT_VoxelArrayF *>(&d));
    for (; !vit.atEnd() && !found; vit.advance())
    {
        if (vit.isStartOfTile() && UTgetInterrupt()->opInterrupt(-1))
            return false;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        if (simComponentAtCell(components, divergence, x, y, z) != (int64)component ||
            simValueAtCell(*surface, divergence, x, y, z) > 0.0f)
            continue;
        for (int n = 0; n < 6 && !found; ++n)
        {
            const int nx = x + theDx[n], ny = y + theDy[n], nz = z + theDz[n];
            if (!d.isValidIndex(nx, ny, nz))
                continue;
            found = simValueAtCell(*surface, divergence, nx, ny, nz) > 0.0f &&
                    simCollisionAtCell(collision, divergence, nx, ny, nz) < 0.0f;
        }
    }
    return found;
}

// Stores a central difference that is negated and multiplied by the voxel size instead of divided
// by it. For cubic voxels of side h that is -h * h times the divergence: u of 3 and 1 on either
// side with h = 0.5 gives -0.5 * 2 * 0.5 = -0.5, where the divergence is 2.
void
SIM_VectorField::buildDivergenceCenter(SIM_RawField &divergence) const
{
    int nx, ny, nz;
    myFields[0]->getVoxelRes(nx, ny, nz);
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    divergence.init(SIM_SAMPLE_CENTER, origin, size, nx, ny, nz);
    const UT_VoxelArrayF &u = *myFields[0]->field();
    const UT_VoxelArrayF &v = *myFields[1]->field();
    const UT_VoxelArrayF &w = *myFields[2]->field();
    const UT_Vector3 &delta = myFields[0]->getVoxelSize();
    sim_walkVoxels(*divergence.field(), true, [&](UT_VoxelArrayIteratorF &vit) {
        const int x = vit.x(), y = vit.y(), z = vit.z();
        vit.setValue(-0.5f * ((u.getValue(x + 1, y, z) - u.getValue(x - 1, y, z)) * delta.x() +
                              (v.getValue(x, y + 1, z) - v.getValue(x, y - 1, z)) * delta.y() +
                              (w.getValue(x, y, z + 1) - w.getValue(x, y, z - 1)) * delta.z()));
    });
}

// Solves once for the pressure, then subtracts its central difference from each component. The
// pressure stays fixed while the components change, so their order doesn't matter. Neighbours at 5
// and 1 with delta 2 lower the velocity by 0.5 * 4 / 2 = 1.
void
SIM_VectorField::projectToNonDivergentCenter(const SIM_RawField *collision)
{
    SIM_RawField divergence;
    buildDivergenceCenter(divergence);
    SIM_RawField pressure;
    pressure.match(divergence);
    for (int a = 0; a < 3; ++a)
        pressure.setBoundary(a, SIM_BOUNDARY_SAME);
    pressure.solvePressure(&divergence, collision);
    const UT_VoxelArrayF &p = *pressure.field();
    for (int a = 0; a < 3; ++a)
    {
        const float delta = myFields[a]->getVoxelSize()[a];
        sim_walkVoxels(*myFields[a]->field(), true, [&](UT_VoxelArrayIteratorF &vit) {
            int hi[3] = {vit.x(), vit.y(), vit.z()};
            int lo[3] = {vit.x(), vit.y(), vit.z()};
            ++hi[a];
            --lo[a];
            const float dp = p.getValue(hi[0], hi[1], hi[2]) - p.getValue(lo[0], lo[1], lo[2]);
            vit.setValue(vit.getValue() - 0.5f * dp / delta);
        });
    }
}

// Moves the net outflow of a region onto its cells that face free air. The first walk sums the
// flux through faces whose other side isn't liquid and counts the cells with free air beside them;
// the second takes an equal share off the divergence of each such cell and adjusts its open faces
// to match. Components is read by cell index, so it must have the resolution of divergence.
void
SIM_VectorField::distributeBoundaryDivergenceToSurfaceFace(
    SIM_RawField &divergence, const SIM_RawField *surface, const SIM_RawField *collision,
    int component, const UT_VoxelArray<long long> &components)
{
    if (!surface || !collision)
        return;
    UT_VoxelArrayF &d = *divergence.fieldNC();
    auto member = [&](int x, int y, int z) {
        return components.getValue(x, y, z) == (int64)component &&
               simValueAtCell(*surface, divergence, x, y, z) <= 0.0f;
    };
    auto freeAir = [&](int x, int y, int z) {
        return simValueAtCell(*surface, divergence, x, y, z) > 0.0f &&
               simValueAtCell(*collision, divergence, x, y, z) < 0.0f;
    };
    double flux = 0;
    int64 surfaceCells = 0;
    sim_walkVoxels(d, false, [&](UT_VoxelArrayIteratorF &vit) {
        const int c[3] = {vit.x(), vit.y(), vit.z()};
        if (!member(c[0], c[1], c[2]))
            return;
        bool isSurface = false;
        for (int n = 0; n < 6; ++n)
        {
            const int q[3] = {c[0] + theDx[n], c[1] + theDy[n], c[2] + theDz[n]};
            const bool inside = d.isValidIndex(q[0], q[1], q[2]);
            if (inside && simValueAtCell(*surface, divergence, q[0], q[1], q[2]) <= 0.0f)
                continue;
            const int a = n / 2;
            // Cell c has face c on its lower side and face c + 1 on its upper one. A positive
            // velocity leaves through the upper face but enters through the lower, hence the sign
            // flip below.
            int f[3] = {c[0], c[1], c[2]};
            if (n & 1)
                ++f[a];
            const float u = myFields[a]->field()->getValue(f[0], f[1], f[2]);
            flux += (n & 1 ? u : -u) * myFields[a]->getVoxelSize()[a];
            if (inside && simValueAtCell(*collision, divergence, q[0], q[1], q[2]) < 0.0f)
                isSurface = true;
        }
        if (isSurface)
            ++surfaceCells;
    });
    // With no free surface there is nowhere to put the flux, and the division below would be by
    // zero.
    if (!surfaceCells)
        return;
    const float mean = (float)(flux / (double)surfaceCells);
    sim_walkVoxels(d, false, [&](UT_VoxelArrayIteratorF &vit) {
        const int c[3] = {vit.x(), vit.y(), vit.z()};
        if (!member(c[0], c[1], c[2]))
            return;
        int m = 0;
        float w = 0;
        for (int n = 0; n < 6; ++n)
        {
            const int q[3] = {c[0] + theDx[n], c[1] + theDy[n], c[2] + theDz[n]};
            if (d.isValidIndex(q[0], q[1], q[2]) && freeAir(q[0], q[1], q[2]))
            {
                ++m;
                w += myFields[n / 2]->getVoxelSize()[n / 2];
            }
        }
        if (m == 0)
            return;
        vit.setValue(vit.getValue() - mean);
        // Dividing by the summed voxel sizes makes the change over the open faces add up to mean:
        // with mean 3 and faces of size 1 and 2, v is 1 and 1 * 1 + 1 * 2 = 3.
        const float v = w != 0.0f ? mean / w : mean;
        for (int n = 0; n < 6; ++n)
        {
            const int q[3] = {c[0] + theDx[n], c[1] + theDy[n], c[2] + theDz[n]};
            if (!d.isValidIndex(q[0], q[1], q[2]) || !freeAir(q[0], q[1], q[2]))
                continue;
            const int a = n / 2;
            int f[3] = {c[0], c[1], c[2]};
            if (n & 1)
                ++f[a];
            UT_VoxelArrayF &u = *myFields[a]->fieldNC();
            // The face has air on its other side, so no second cell of the region changes it.
            if (u.isValidIndex(f[0], f[1], f[2]))
                u.setValue(f[0], f[1], f[2], u(f[0], f[1], f[2]) + (n & 1 ? -v : v));
        }
    });
}
