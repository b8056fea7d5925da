/*
 * Pushes touching grains apart, each grain being a point that carries a set of spheres, and can
 * turn the push into new velocities. solveGasSubclass runs the stages: createGrainObjects lays out
 * the spheres grain after grain, calcForces adds contact forces and torques to the points, and
 * applyForcesPartial integrates them. calcForces takes its pairs from updateNear, which refills
 * the cell grid through buildGrid when the pair list is out of date. The spheres and myFirst must
 * be built before the forces. The pair list and the contact history on the points carry over from
 * step to step.
 */
#include "GAS_ParticleForces.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimSphere.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ColliderInfo.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "UT_DMatrix4.h"
#include "UT_Hash_Int64.h"
#include "GB_Attribute.h"
#include "GB_AttributeDict.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_Quaternion.h"
#include "UT_RefArray.h"
#include "UT_String.h"
#include "UT_ThreadedAlgorithm.h"
#include "gasAffectorVolumes.h"
#include "gasPoints.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>

namespace
{
// One collider as calcForces uses it within a single step. The SDF and the object are borrowed
// from the affector, so the list must not outlive the call that fills it.
struct gasVolumeCollider
{
    // Takes a sphere's centre, as a row vector, into the space where mySDF is sampled.
    UT_DMatrix4 myToCollider;
    const GU_SDF *mySDF;
    const SIM_Object *myObject;
};
} // namespace

// Copies a prototype's spheres through a transform and stamps them with the new owner. One factor
// scales all radii, so the matrix is expected to scale evenly: at a scale of 2, a sphere of radius
// 0.5 gets radius 1.
void
GAS_ParticleForces::gas_GrainObject::instanceFrom(const gas_GrainObject &prototype, int owner,
                                                  const UT_DMatrix4 &xform)
{
    mySpheres.resize(prototype.mySpheres.size());
    // The length of the transformed x axis is the scale: a rotation leaves it alone, and the
    // three-component product leaves out the translation.
    const float s = rowVecMult3(UT_Vector3(1, 0, 0), xform).length();
    for (size_t i = 0; i < mySpheres.size(); ++i)
    {
        mySpheres[i].myCenter = rowVecMult(prototype.mySpheres[i].myCenter, xform);
        mySpheres[i].myRadius = prototype.mySpheres[i].myRadius * s;
        mySpheres[i].myOwner = owner;
    }
    myOwner = owner;
}

GAS_ParticleForces::GAS_ParticleForces(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_ParticleForces::~GAS_ParticleForces() {}

// With computev the point forces are only scratch space: cleared, filled, turned into velocities
// and cleared again. Without it the contact forces are added to what the points already hold and
// stay there. A switched-off pressure toggle or missing geometry is not a failure and returns
// true.
bool
GAS_ParticleForces::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time timestep)
{
    const bool computev = getOptions().getOptionB("computev");
    if (!getOptions().getOptionB("dopressure"))
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // Without pscale or orient there are no grains. Emptying both lists makes calcForces count
        // -1 grains and return, so spheres from an earlier step are not used again.
        if (!createGrainObjects(obj, gdp))
        {
            mySpheres.clear();
            myFirst.clear();
        }
        // calcForces starts from the stored force and torque and adds to them, so leftovers from
        // before this step would be integrated as well.
        if (computev)
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::clearForcesInvokePartial, std::make_tuple(gdp));
        calcForces(obj, gdp, timestep);
        if (computev)
        {
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::applyForcesInvokePartial,
                std::make_tuple(gdp, timestep));
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_ParticleForces::clearForcesInvokePartial, std::make_tuple(gdp));
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

// Fills mySpheres grain after grain, and myFirst with one entry more than there are points: the
// spheres of point p run from myFirst[p] up to, but not including, myFirst[p + 1]. Grains of 1, 4
// and 1 spheres give 0, 1, 5, 6. calcForces relies on this order to find a grain's highest partner
// and to number spheres within a grain.
bool
GAS_ParticleForces::createGrainObjects(SIM_Object *obj, GU_Detail *gdp)
{
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle orient = gdp->getPointAttribute("orient");
    if (!pscale.isAttributeValid() || !orient.isAttributeValid())
        return false;
    GEO_AttributeHandle instance = gdp->getPointAttribute("instance");
    const int n = (int)gdp->points().entries();
    // Float sizes and orientations are read in place.
    const bool direct = pscale.getType() == GB_ATTRIB_FLOAT && pscale.getSize() >= 4 &&
                        orient.getType() == GB_ATTRIB_FLOAT && orient.getSize() >= 16;
    const int psoff = pscale.getOffset(), qoff = orient.getOffset();
    mySpheres.clear();
    myFirst.assign(1, 0);
    gas_GrainObject unit;
    unit.mySpheres.push_back({UT_Vector3(0, 0, 0), 1.0f, -1});
    // Prototypes by the value of "instance": a value read from a file
    // sizes nothing.
    std::map<int, gas_GrainObject> prototypes;
    // Remembers the last value looked up, so that a run of equal ones skips the map. The pointer
    // stays valid while the map grows, since std::map does not move its elements.
    int lastvalue = -1;
    const gas_GrainObject *lastproto = &unit;
    for (int p = 0; p < n; ++p)
    {
        GEO_Point *pt = gdp->points()(p);
        const gas_GrainObject *proto = &unit;
        if (instance.isAttributeValid())
        {
            instance.setElement(pt);
            const int value = instance.getI();
            if (value >= 0 && value == lastvalue)
                proto = lastproto;
            else if (value >= 0)
            {
                // At the first point with this value, the string behind it is looked up as subdata
                // of the object and its spheres are read. Later points with the value share the
                // result.
                auto found = prototypes.find(value);
                if (found == prototypes.end())
                {
                    gas_GrainObject made;
                    bool built = false;
                    UT_String name;
                    if (instance.getString(name) && name.isstring())
                    {
                        const SIM_Geometry *shape = static_cast<const SIM_Geometry *>(
                            castConstPointerToType(obj->getConstNamedSubData(name),
                                                   "SIM_Geometry"));
                        if (shape)
                        {
                            GU_DetailHandle sh = shape->getGeometry();
                            const GU_Detail *sgdp = sh.readLock();
                            if (sgdp)
                            {
                                built = buildGrainFromGdp(sgdp, made);
                                sh.unlock(sgdp);
                            }
                        }
                    }
                    // A name that is empty or leads to no readable geometry still gets an entry, a
                    // copy of the unit grain, so the search is not repeated for each point.
                    // Geometry without spheres counts as built and gives grains that touch
                    // nothing.
                    if (!built)
                        made = unit;
                    found = prototypes.emplace(value, made).first;
                }
                proto = &found->second;
                lastvalue = value;
                lastproto = proto;
            }
        }
        float size;
        if (direct)
            size = *pt->castAttribData<float>(psoff);
        else
        {
            pscale.setElement(pt);
            size = pscale.getF();
        }
        const UT_Vector3 x = gasPointPosition(pt);
        // Compares addresses, not contents: a copy of the unit grain in the map takes the matrix
        // path further down. Both paths agree on the radius, because the scale there is a length
        // and here the absolute value is taken: pscale -0.5 gives 0.5 either way.
        if (proto == &unit)
        {
            // One sphere on the point, turned about its centre: no matrix.
            mySpheres.push_back({x, std::fabs(size), p});
            myFirst.push_back((int)mySpheres.size());
            continue;
        }
        UT_Quaternion q;
        if (direct)
        {
            const float *f = pt->castAttribData<float>(qoff);
            q = UT_Quaternion(f[0], f[1], f[2], f[3]);
        }
        else
        {
            orient.setElement(pt);
            q = orient.getQ();
        }
        UT_DMatrix4 xform;
        xform.instance(UT_Vector3D(x.x(), x.y(), x.z()), UT_Vector3D(0, 0, 1), (double)size,
                       nullptr, nullptr, nullptr, nullptr, &q);
        const float scale = rowVecMult3(UT_Vector3(1, 0, 0), xform).length();
        for (const gas_GrainSphere &ps : proto->mySpheres)
            mySpheres.push_back({rowVecMult(ps.myCenter, xform), ps.myRadius * scale, p});
        myFirst.push_back((int)mySpheres.size());
    }
    return true;
}

// Reads each sphere primitive as a centre, the point of its vertex, and one radius; other
// primitives are skipped. Only a null detail fails: geometry without spheres returns true with an
// empty grain. Owners stay at -1 because the result is a prototype.
bool
GAS_ParticleForces::buildGrainFromGdp(const GU_Detail *gdp, gas_GrainObject &grain)
{
    if (!gdp)
        return false;
    grain.mySpheres.clear();
    const GEO_PrimList &prims = gdp->primitives();
    for (int i = 0; i < (int)prims.entries(); ++i)
    {
        const GEO_Primitive *prim = prims(i);
        if (!(prim->getPrimitiveId() & GEOPRIMSPHERE) || prim->getVertexCount() < 1)
            continue;
        const GEO_PrimSphere *sphere = static_cast<const GEO_PrimSphere *>(prim);
        const GEO_Point *pt = prim->getVertex(0).getPt();
        if (!pt)
            continue;
        // The determinant is the product of the sphere's three scales, so its cube root is the
        // radius of a ball of equal volume: half-axes 1, 2 and 4 give 8, hence radius 2.
        const float det = sphere->getTransform().determinant();
        grain.mySpheres.push_back({gasPointPosition(pt), std::cbrt(det), -1});
    }
    grain.myOwner = -1;
    return true;
}

namespace
{
// Cell coordinates packed 21 bits each; positions beyond a million cells
// from the origin, or not finite, have no cell.
const uint64 theNoCell = ~(uint64)0;

// Shifts each coordinate up by 2^20 so that it is not negative and fits its 21 bits. A key thus
// uses 63 bits and cannot equal theNoCell. Coordinate 0 is packed as 1048576; coordinate 1048576
// is the first one out of range.
inline uint64
cellKey(int64 i, int64 j, int64 k)
{
    const int64 half = (int64)1 << 20;
    if (i < -half || i >= half || j < -half || j >= half || k < -half || k >= half)
        return theNoCell;
    return ((uint64)(i + half) << 42) | ((uint64)(j + half) << 21) | (uint64)(k + half);
}

// The mask must be a power of two less one. Different cells can share a bucket, so a reader has to
// compare the keys as well.
inline uint64
bucketOf(uint64 key, uint64 mask)
{
    return UT_Hash_Int64::mix64Wide(key) & mask;
}

// Needs a positive h. The range test also fails for NaN, and it comes before the cast because a
// float that does not fit int64 must not be converted. The bound is wider than the range of
// cellKey, which makes the final decision.
inline bool
cellOf(const UT_Vector3 &p, const UT_Vector3 &origin, float h, int64 c[3])
{
    for (int a = 0; a < 3; ++a)
    {
        const float f = std::floor((p[a] - origin[a]) / h);
        if (!(f > -2e6f && f < 2e6f))
            return false;
        c[a] = (int64)f;
    }
    return true;
}
} // namespace

// Files the spheres by cell with a counting sort. Cells are as wide as the largest diameter plus
// pad, so two spheres with a gap below pad are at most one cell apart on each axis, and the 27
// cells around a sphere hold all its partners. Leaves behind the keys, the bucket starts and the
// filed copies that updateNear reads.
void
GAS_ParticleForces::buildGrid(float pad)
{
    const size_t n = mySpheres.size();
    float maxr = -1;
    UT_Vector3 lo(0, 0, 0);
    bool first = true;
    for (const gas_GrainSphere &s : mySpheres)
    {
        maxr = std::max(maxr, s.myRadius);
        // A centre that is not finite must not set the origin, or it could leave the other spheres
        // without a cell. cellOf turns it down later, so it is not filed.
        if (!std::isfinite(s.myCenter.x()) || !std::isfinite(s.myCenter.y()) ||
            !std::isfinite(s.myCenter.z()))
            continue;
        for (int a = 0; a < 3; ++a)
            lo[a] = first ? s.myCenter[a] : std::min(lo[a], s.myCenter[a]);
        first = false;
    }
    myCellSize = 2 * maxr + pad;
    myOrigin = lo;
    mySphereKeys.resize(n);
    myFiled.resize(n);
    // With no sphere of positive radius the cell size is not positive: no
    // sphere is filed and none is found.
    const bool filed = myCellSize > 0 && std::isfinite(myCellSize);
    // Zero is a valid start: the origin is the lowest centre, so no filed cell has a negative
    // coordinate.
    int64 hi[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i)
    {
        int64 c[3];
        uint64 key = theNoCell;
        if (filed && cellOf(mySpheres[i].myCenter, myOrigin, myCellSize, c))
        {
            key = cellKey(c[0], c[1], c[2]);
            for (int a = 0; a < 3; ++a)
                hi[a] = std::max(hi[a], c[a]);
        }
        mySphereKeys[i] = key;
    }
    // Cells from the lowest corner (cell 0) to the highest.
    double cells = 1;
    for (int a = 0; a < 3; ++a)
    {
        myDims[a] = hi[a] + 1;
        cells *= (double)myDims[a];
    }
    // A box of up to 64 cells a sphere (a heap spread over the floor) is
    // kept dense: rows of three cells instead of 27 hashed lookups, the
    // same spheres in the same order.
    myDense = cells <= 64.0 * (double)n + 64;
    // A dense box has one bucket a cell. Otherwise the count is the first power of two from 2n up,
    // as the mask needs: 100 spheres stay dense up to 6464 cells and beyond that get 256 buckets.
    uint64 buckets = 1;
    if (myDense)
        buckets = (uint64)cells;
    else
        while (buckets < 2 * n)
            buckets <<= 1;
    myBucketMask = buckets - 1;
    myBucketStart.assign(buckets + 1, 0);
    auto bucket = [&](uint64 key) {
        if (!myDense)
            return bucketOf(key, myBucketMask);
        // Unpacks the key and numbers the cells with x running fastest. updateNear depends on
        // this: neighbours along x lie in neighbouring buckets, so it can read them as one run.
        const int64 half = (int64)1 << 20, mask = ((int64)1 << 21) - 1;
        const int64 i = (int64)(key >> 42) - half, j = (int64)((key >> 21) & mask) - half,
                    k = (int64)(key & mask) - half;
        return (uint64)((k * myDims[1] + j) * myDims[0] + i);
    };
    // Counts go one place up, so that the running sum leaves each bucket's start in its own place
    // and its end in the next: counts 2, 0, 3 become 0, 2, 2, 5.
    for (size_t i = 0; i < n; ++i)
        if (mySphereKeys[i] != theNoCell)
            ++myBucketStart[bucket(mySphereKeys[i]) + 1];
    for (uint64 b = 0; b < buckets; ++b)
        myBucketStart[b + 1] += myBucketStart[b];
    // The spheres bucket after bucket, in sphere order within each.
    std::vector<int> next(myBucketStart.begin(), myBucketStart.end() - 1);
    // next moves on as slots are filled, while myBucketStart keeps the starts for the lookups.
    // Spheres without a cell are left out, so entries of myFiled past the last bucket's end must
    // not be read.
    for (size_t i = 0; i < n; ++i)
        if (mySphereKeys[i] != theNoCell)
        {
            const gas_GrainSphere &s = mySpheres[i];
            myFiled[(size_t)next[bucket(mySphereKeys[i])]++] = {
                s.myCenter, s.myRadius, s.myOwner, (int)i, mySphereKeys[i]};
        }
}

void
GAS_ParticleForces::updateNear(int n)
{
    const size_t count = mySpheres.size();
    // The list stores sphere numbers, which mean something else once the grain count or the
    // division into spheres changes.
    bool keep = myNearGrains == n && myNearSpheres.size() == count && myNearFirst == myFirst;
    const float half = mySkin / 2;
    for (size_t s = 0; keep && s < count; ++s)
    {
        const gas_GrainSphere &now = mySpheres[s], &then = myNearSpheres[s];
        const float room = half - std::max(0.0f, now.myRadius - then.myRadius);
        // The sign of room is tested first because its square would hide a negative value. A
        // centre that is NaN fails the comparison and forces a rebuild.
        keep = room >= 0 && (now.myCenter - then.myCenter).length2() <= room * room;
    }
    if (keep)
        return;
    float maxr = 0;
    for (const gas_GrainSphere &s : mySpheres)
        maxr = std::max(maxr, s.myRadius);
    // A fifth of the largest radius. A wider skin would mean fewer rebuilds but more listed pairs
    // that do not touch. An infinite radius gives no skin, and buildGrid then files nothing.
    mySkin = std::isfinite(maxr) ? 0.2f * maxr : 0.0f;
    buildGrid(mySkin);
    myNearGrains = n;
    myNearFirst = myFirst;
    myNearSpheres = mySpheres;
    myNearStart.assign(count + 1, 0);
    myNear.clear();
    const float h = myCellSize;
    const bool filed = h > 0 && std::isfinite(h);
    for (size_t si = 0; si < count; ++si)
    {
        myNearStart[si] = (int)myNear.size();
        const gas_GrainSphere &s = mySpheres[si];
        const int i = s.myOwner;
        int64 cell[3];
        // A sphere skipped here gets an empty run, since its start equals that of the next one.
        if (i < 0 || i >= n || !filed || mySphereKeys[si] == theNoCell ||
            !cellOf(s.myCenter, myOrigin, h, cell))
            continue;
        // The 27 cells around the sphere's own: in a box of cells a row of
        // three is one run of spheres.
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    uint64 key = 0;
                    int from, to;
                    if (myDense)
                    {
                        // In a dense box the first turn of dx handles the whole row, so the second
                        // leaves at once. The break ends only the dx loop, here and for a row
                        // outside the box.
                        if (dx != -1)
                            break;
                        const int64 y = cell[1] + dy, z = cell[2] + dz;
                        if (y < 0 || z < 0 || y >= myDims[1] || z >= myDims[2])
                            break;
                        const int64 row = (z * myDims[1] + y) * myDims[0];
                        // Held within the row, or cell -1 would be read as the last cell of the
                        // row before. In a row of 10 cells, a sphere in cell 0 gets the run over
                        // cells 0 and 1, which ends where cell 2 starts.
                        const int64 x0 = std::max<int64>(0, cell[0] - 1),
                                    x1 = std::min<int64>(myDims[0] - 1, cell[0] + 1);
                        from = myBucketStart[(size_t)(row + x0)];
                        to = myBucketStart[(size_t)(row + x1 + 1)];
                    }
                    else
                    {
                        key = cellKey(cell[0] + dx, cell[1] + dy, cell[2] + dz);
                        if (key == theNoCell)
                            continue;
                        const uint64 b = bucketOf(key, myBucketMask);
                        from = myBucketStart[b];
                        to = myBucketStart[b + 1];
                    }
                    for (int e = from; e < to; ++e)
                    {
                        const gas_FiledSphere &o = myFiled[(size_t)e];
                        // Each pair once, from its lower grain.
                        const int j = o.myOwner;
                        const float reach = s.myRadius + o.myRadius + mySkin;
                        const bool near = (o.myCenter - s.myCenter).length2() < reach * reach;
                        // The key test drops spheres of other cells that share the bucket; without
                        // it, two of the 27 cells falling into one bucket would list a pair twice.
                        // j > i also leaves out spheres of the same grain.
                        if ((j > i) & (j < n) & near & (myDense | (o.myKey == key)))
                            myNear.push_back(o.mySphere);
                    }
                }
        // Sphere order: the same contacts in the same order whenever the
        // pairs were found.
        std::sort(myNear.begin() + myNearStart[si], myNear.end());
    }
    // One entry past the last sphere, so that each run can end where the next one starts.
    myNearStart[count] = (int)myNear.size();
}

// Normal push and friction without memory. The push acts along -n, and a positive a means
// approach, so damping then adds to the spring. With pen 0.04, k 1000, c 50 and a 0.1, big is 8 +
// 1 = 9. At f 10 a sliding speed of 0.5 gives friction 5, while a speed of 2 would give 20 and is
// held at 9.
UT_Vector3
GAS_ParticleForces::computeRepulsiveForce(const UT_Vector3 &, float pen, const UT_Vector3 &n,
                                          const UT_Vector3 &urel, float k, float c, float f)
{
    const float a = urel.dot(n);
    const UT_Vector3 t = urel - n * a;
    const float tau = t.length();
    const float big = k * std::pow(pen, 1.5f) + c * std::pow(pen, 0.5f) * a;
    const float m = std::min(big, f * tau);
    UT_Vector3 force = -n * big;
    // Without sliding there is no direction for friction, and the division would fail.
    if (tau != 0)
        force -= t * (m / tau);
    return force;
}

// The contact law with memory: shear holds the sliding built up so far and is updated in place, so
// the caller has to store it for the next step. pen must not be negative because of the root. The
// normal part is the same as in computeRepulsiveForce, with pen^1.5 written as pen times its root.
UT_Vector3
GAS_ParticleForces::computeContactForce(float pen, const UT_Vector3 &n, const UT_Vector3 &urel,
                                        float k, float c, float f, float dt, UT_Vector3 &shear)
{
    const float a = urel.dot(n);
    const UT_Vector3 t = urel - n * a;
    const float root = std::sqrt(pen);
    const float big = k * (pen * root) + c * root * a;
    const float kt = k * root;
    // Friction holds at most the normal push: a contact that separates
    // faster than its spring pushes (a pull) has none, so that it never
    // drives the sliding.
    const float cap = std::max(big, 0.0f);
    // The displacement so far, turned into the present tangent plane; its
    // spring and the viscous part together are at most the cap.
    shear -= n * shear.dot(n);
    // The spring acts on the displacement before this step's sliding is added, the viscous part on
    // the present sliding speed.
    UT_Vector3 ft = -(shear * kt) - t * f;
    const float len = ft.length();
    if (len > cap && len > 0)
        ft *= cap / len;
    // Moved by this step's sliding; a slipping contact keeps only what the
    // cap holds.
    shear += t * dt;
    // With pen 0.04 and k 1000, kt is 200. If big is 9, a shear of 0.05 would pull with 10, so it
    // is cut to 0.045, which pulls with exactly 9.
    const float spring = kt * shear.length();
    // A contact that does not push forgets its displacement. So does one whose spring is not
    // finite, which keeps such a value out of the next step.
    if (!(big > 0) || !std::isfinite(spring))
        shear = UT_Vector3(0, 0, 0);
    else if (spring > big)
        shear *= big / spring;
    return -n * big + ft;
}

namespace
{
// A grain's contact slots: key -1 is free. A grain contact's key names the
// other grain and both spheres, a collider contact's (below -1) the collider
// and the sphere.
struct gasContactSlots
{
    // Only the first myCount entries hold anything. The keys are not initialised, and setting the
    // count to zero is enough to empty the slots for the next grain.
    int32 myKeys[GAS_ParticleForces::theContactSlots];
    UT_Vector3 myShear[GAS_ParticleForces::theContactSlots];
    int myCount = 0;

    // A contact that is not found counts as new and starts without displacement.
    UT_Vector3 find(int32 key) const
    {
        for (int i = 0; i < myCount; ++i)
            if (myKeys[i] == key)
                return myShear[i];
        return UT_Vector3(0, 0, 0);
    }
    // Once the slots are full, further contacts still push and rub, but they start the next step
    // without memory.
    void keep(int32 key, const UT_Vector3 &shear)
    {
        if (myCount < GAS_ParticleForces::theContactSlots && key != -1)
        {
            myKeys[myCount] = key;
            myShear[myCount++] = shear;
        }
    }
};

// Packs the other grain above two 4-bit sphere numbers, each counted within its own grain: grain
// 5, own sphere 1 and other sphere 2 give 5 * 256 + 16 + 2 = 1298. The limits keep the key from
// turning negative, where the collider keys lie. A contact that does not fit gets -1 and so has no
// memory.
inline int32
grainKey(int other, int mine, int theirs)
{
    if (other < 0 || other >= (1 << 23) || mine >= 16 || theirs >= 16)
        return -1;
    return (int32)((other << 8) | (mine << 4) | theirs);
}

// Counts down from -2 to stay clear of both the free mark and the grain keys: collider 0 with
// sphere 0 gives -2, collider 1 with sphere 3 gives -21. The collider number is its place in the
// list made by calcForces.
inline int32
colliderKey(int collider, int mine)
{
    if (collider >= (1 << 20) || mine >= 16)
        return -1;
    return (int32)(-2 - (collider * 16 + mine));
}
} // namespace

// Goes through the grains in point order and works out each pair at its lower grain, adding the
// opposite force to the higher one in myF and myT. A grain's totals are therefore complete at the
// end of its own turn and are written to its point then. Its contact history is read before its
// contacts and rewritten after them.
void
GAS_ParticleForces::calcForces(SIM_Object *obj, GU_Detail *gdp, SIM_Time timestep)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    GEO_AttributeHandle wh = gdp->getPointAttribute("w");
    if (!force.isAttributeValid() || !torque.isAttributeValid() || !pscale.isAttributeValid() ||
        !vh.isAttributeValid() || !wh.isAttributeValid())
        return;
    // The smaller of both counts, so that neither myFirst nor the point list is read past its end.
    const int n = std::min<int>((int)myFirst.size() - 1, (int)gdp->points().entries());
    if (n <= 0)
        return;
    updateNear(n);
    UT_Interrupt *boss = UTgetInterrupt();

    std::vector<gasVolumeCollider> colliders;
    if (getOptions().getOptionB("docollision"))
    {
        UT_RefArray<SIM_ColliderInfo> infos;
        obj->getColliderInfo(infos);
        for (unsigned c = 0; c < infos.entries(); ++c)
        {
            if (boss->opInterrupt())
                break;
            const SIM_Object *affector = infos(c).getAffector();
            // The object's own entry is skipped: contacts among its grains come from the pair
            // list.
            if (!affector || affector->getObjectId() == obj->getObjectId())
                continue;
            UT_DMatrix4 tocollider(1.0);
            const SIM_SDF *sdf = gasAffectorSDF(affector, tocollider);
            if (!sdf)
                continue;
            colliders.push_back({tocollider, &sdf->getSDF(), affector});
        }
    }

    // The contact history: made on first use, and left alone (no spring)
    // when an attribute of that name has another shape.
    const int slots = theContactSlots;
    GB_AttributeDict &attribs = gdp->pointAttribs();
    if (!attribs.find("contactkeys"))
    {
        // The default marks each slot as free, so a point without history starts with no contacts.
        std::vector<int32> none((size_t)slots, -1);
        attribs.append("contactkeys", 4 * slots, GB_ATTRIB_INT, none.data());
    }
    if (!attribs.find("contactshear"))
    {
        std::vector<float> zero((size_t)(3 * slots), 0.0f);
        attribs.append("contactshear", 12 * slots, GB_ATTRIB_FLOAT, zero.data());
    }
    const int keyoff = attribs.getOffset("contactkeys", 4 * slots, GB_ATTRIB_INT);
    const int shearoff = attribs.getOffset("contactshear", 12 * slots, GB_ATTRIB_FLOAT);
    const bool history = keyoff >= 0 && shearoff >= 0;
    // Handles are made after the attributes are added.
    force = gdp->getPointAttribute("force");
    torque = gdp->getPointAttribute("torque");
    vh = gdp->getPointAttribute("v");
    wh = gdp->getPointAttribute("w");

    myX.resize((size_t)n);
    myV.resize((size_t)n);
    myW.resize((size_t)n);
    myF.resize((size_t)n);
    myT.resize((size_t)n);
    // Float vectors are read and written in place.
    GEO_AttributeHandle *vectors[4] = {&vh, &wh, &force, &torque};
    // A single attribute of another type or size sends all four through the handles.
    bool direct = true;
    for (GEO_AttributeHandle *a : vectors)
        direct = direct && a->getSize() >= 12 &&
                 (a->getType() == GB_ATTRIB_FLOAT || a->getType() == GB_ATTRIB_VECTOR);
    auto read3 = [](const GEO_Point *pt, const GEO_AttributeHandle &a) {
        const float *f = pt->castAttribData<float>(a.getOffset());
        return UT_Vector3(f[0], f[1], f[2]);
    };
    // The inverse mass and inertia of each grain, -1 when unknown: its mass
    // is the lighter of "mass" and "density" (what the velocity update
    // divides by), its inertia 0.4 mass pscale^2 as in that update.
    myInvMass.resize((size_t)n);
    myInvInertia.resize((size_t)n);
    const GB_Attribute *massattr = attribs.find("mass", 4, GB_ATTRIB_FLOAT);
    const GB_Attribute *densattr = attribs.find("density", 4, GB_ATTRIB_FLOAT);
    const GB_Attribute *sizeattr = attribs.find("pscale", 4, GB_ATTRIB_FLOAT);
    // A grain is read just before the first grain that touches it: its
    // record is still in the cache when its own turn comes.
    const int recordsize = attribs.getAllocSize();
    auto copyGrain = [&](int i) {
        const GEO_Point *pt = gdp->points()(i);
        // The point ahead and, once it is in, every line of its record.
        if (i + 16 < n)
            __builtin_prefetch(gdp->points()(i + 16));
        if (i + 8 < n)
        {
            const char *ahead = static_cast<const char *>(gdp->points()(i + 8)->getAttribData());
            for (int line = 0; line < recordsize; line += 64)
                __builtin_prefetch(ahead + line);
        }
        // Mass 2 and density 0.5 give m 0.5; with pscale 0.1 the inertia is 0.002, so the inverses
        // are 2 and 500. A missing or non-positive value drops out. A grain left with neither
        // counts as unknown, as does one so small that 1 / inertia overflows.
        float m = -1;
        for (const GB_Attribute *a : {massattr, densattr})
        {
            const float value = a ? *pt->castAttribData<float>(a->getOffset()) : -1;
            if (value > 0 && (m < 0 || value < m))
                m = value;
        }
        const float ps = sizeattr ? *pt->castAttribData<float>(sizeattr->getOffset()) : 0;
        const float inertia = 0.4f * m * ps * ps;
        const bool known = m > 0 && inertia > 0 && std::isfinite(1 / inertia);
        myInvMass[(size_t)i] = known ? 1 / m : -1;
        myInvInertia[(size_t)i] = known ? 1 / inertia : -1;
        myX[(size_t)i] = gasPointPosition(pt);
        if (direct)
        {
            myV[(size_t)i] = read3(pt, vh);
            myW[(size_t)i] = read3(pt, wh);
            myF[(size_t)i] = read3(pt, force);
            myT[(size_t)i] = read3(pt, torque);
            return;
        }
        vh.setElement(pt);
        wh.setElement(pt);
        force.setElement(pt);
        torque.setElement(pt);
        myV[(size_t)i] = vh.getV3();
        myW[(size_t)i] = wh.getV3();
        myF[(size_t)i] = force.getV3();
        myT[(size_t)i] = torque.getV3();
    };
    int copied = 0;
    // Reads the grains in order, each one once. A grain has to be read before it takes its first
    // opposite force, because copyGrain sets myF and myT and would wipe out what had been added.
    auto copyTo = [&](int last) {
        for (; copied <= last && copied < n; ++copied)
            copyGrain(copied);
    };

    const float k = (float)getOptions().getOptionF("repulsionstrength");
    const float dt = (float)timestep;
    // How readily a contact at squared lever r2 from grain i's centre slides:
    // 1 / m + r2 / I, an upper bound for any direction across the lever;
    // below zero when the grain's mass is not known.
    auto sliding = [&](int i, float r2) {
        // With inverses 2 and 500, a squared lever of 0.01 gives 2 + 5 = 7. The value for an
        // unknown grain is so low that the sum with its partner's stays below zero, and viscous
        // then falls back to 10.
        const float m = myInvMass[(size_t)i];
        return m < 0 ? -FLT_MAX : m + r2 * myInvInertia[(size_t)i];
    };
    // The viscous friction of the contact law, 10, held to what a step can
    // take out of a contact of that effective mass: an explicit step of
    // c dt / m over 2 sends the sliding back and forth ever faster (light
    // grains turning about their contacts crept at rest), held at a
    // quarter of that limit.
    auto viscous = [&](float slide) {
        // Two grains of 7 each give slide 14. At dt 0.01 most is about 3.6 and is used; at dt
        // 0.001 it is about 36 and the plain 10 stands.
        const float most = 0.5f / (slide * dt);
        return slide > 0 && most < 10 ? most : 10.0f;
    };
    auto writeForce = [&](int i) {
        GEO_Point *pt = gdp->points()(i);
        if (direct)
        {
            float *f = pt->castAttribData<float>(force.getOffset());
            float *t = pt->castAttribData<float>(torque.getOffset());
            for (int a = 0; a < 3; ++a)
            {
                f[a] = myF[(size_t)i][a];
                t[a] = myT[(size_t)i][a];
            }
            return;
        }
        force.setElement(pt);
        torque.setElement(pt);
        force.setV3(myF[(size_t)i]);
        torque.setV3(myT[(size_t)i]);
    };
    gasContactSlots before, after;
    int reached = 0;
    for (int i = 0; i < n; ++i)
    {
        // Asked once in 128 grains, and only between grains, so that no pair is left with just one
        // of its two forces.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        if (history && i + 4 < n)
        {
            // The records ahead, while this grain's contacts are worked out.
            const char *ahead = static_cast<const char *>(gdp->points()(i + 4)->getAttribData());
            __builtin_prefetch(ahead + keyoff);
            __builtin_prefetch(ahead + shearoff);
            __builtin_prefetch(ahead + shearoff + 64);
        }
        // The highest grain this one touches: its spheres' pairs are in
        // sphere order, and spheres in grain order.
        int highest = i;
        for (int si = myFirst[(size_t)i]; si < myFirst[(size_t)i + 1]; ++si)
            if (myNearStart[(size_t)si + 1] > myNearStart[(size_t)si])
                highest = std::max(
                    highest,
                    mySpheres[(size_t)myNear[(size_t)myNearStart[(size_t)si + 1] - 1]].myOwner);
        copyTo(highest);
        const UT_Vector3 vi = myV[(size_t)i], wi = myW[(size_t)i], xi = myX[(size_t)i];
        // These already hold the opposite forces from lower grains, next to what the attributes
        // held at the start.
        UT_Vector3 fi = myF[(size_t)i], ti = myT[(size_t)i];
        before.myCount = 0;
        after.myCount = 0;
        if (history)
        {
            const int32 *keys = pt->castAttribData<int32>(keyoff);
            const float *shear = pt->castAttribData<float>(shearoff);
            // Slots are filled from the front, so the first free one ends the list. The writing at
            // the end of the grain's turn has to keep it that way.
            for (int c = 0; c < slots && keys[c] != -1; ++c)
                before.keep(keys[c], UT_Vector3(shear[3 * c], shear[3 * c + 1], shear[3 * c + 2]));
        }
        const int first = myFirst[(size_t)i], last = myFirst[(size_t)i + 1];
        for (int si = first; si < last; ++si)
        {
            const gas_GrainSphere &s = mySpheres[(size_t)si];
            for (int e = myNearStart[(size_t)si]; e < myNearStart[(size_t)si + 1]; ++e)
            {
                // Each pair once, from its lower grain: the other takes the
                // opposite force at the same point.
                const int oi = myNear[(size_t)e];
                const gas_GrainSphere &o = mySpheres[(size_t)oi];
                const int j = o.myOwner;
                UT_Vector3 nrm = o.myCenter - s.myCenter;
                const float reach = s.myRadius + o.myRadius;
                // The list also holds pairs that are merely close, so the true radii decide here.
                // Written as a negation so that NaN is dropped too.
                if (!(nrm.length2() < reach * reach))
                    continue;
                const float d = nrm.length();
                const float pen = reach - d;
                // Rounding in the square root can still leave no overlap.
                if (!(pen > 0))
                    continue;
                // Centres that coincide give no direction: nrm stays zero instead of being divided
                // by zero.
                if (d != 0)
                    nrm /= d;
                const UT_Vector3 &vj = myV[(size_t)j], &wj = myW[(size_t)j], &xj = myX[(size_t)j];
                // The contact lies in the middle of the spheres' overlap.
                const UT_Vector3 p = s.myCenter + nrm * (s.myRadius - pen / 2);
                const UT_Vector3 urel = (vi + cross(wi, p - xi)) - (vj + cross(wj, p - xj));
                const int32 ckey = grainKey(j, si - first, oi - myFirst[(size_t)j]);
                UT_Vector3 shear = ckey != -1 ? before.find(ckey) : UT_Vector3(0, 0, 0);
                // Both grains can give way at the contact, so their shares add up.
                const float slide = sliding(i, (p - xi).length2()) + sliding(j, (p - xj).length2());
                const UT_Vector3 f =
                    computeContactForce(pen, nrm, urel, k, 50, viscous(slide), dt, shear);
                // after takes only contacts found in this step, so one that has parted loses its
                // displacement.
                after.keep(ckey, shear);
                fi += f;
                // Each torque is taken about its own grain's centre but at the same p. With
                // opposite forces, the pair as a whole gains neither momentum nor spin.
                ti += cross(p - xi, f);
                myF[(size_t)j] -= f;
                myT[(size_t)j] -= cross(p - xj, f);
            }
            for (size_t c = 0; c < colliders.size(); ++c)
            {
                const gasVolumeCollider &vc = colliders[c];
                const UT_Vector3 q = rowVecMult(s.myCenter, vc.myToCollider);
                const float dist = vc.mySDF->getDistance(q);
                if (!(dist <= s.myRadius))
                    continue;
                // A negative distance puts the centre inside the collider: radius 0.1 and distance
                // -0.05 give pen 0.15. Bare touching gets this far with pen 0 and yields no force.
                const float pen = s.myRadius - dist;
                UT_Vector3 g = vc.mySDF->getGradient(q);
                const float len2 = g.length2();
                // A gradient close to zero has no usable direction and is left as it is, rather
                // than divided by a vanishing length.
                if (len2 > FLT_MIN && len2 != 1)
                    g /= std::sqrt(len2);
                g = rowVecMult3(g, vc.myToCollider);
                const UT_Vector3 nrm = -g;
                const UT_Vector3 p = s.myCenter + nrm * (s.myRadius - pen / 2);
                // Sliding is measured against the collider's own motion at p. Nothing is added to
                // the collider in return: the contact acts on the grain alone.
                const UT_Vector3 urel =
                    (vi + cross(wi, p - xi)) - vc.myObject->getVelocityAtPosition(p, false, true);
                const int32 ckey = colliderKey((int)c, si - first);
                UT_Vector3 shear = ckey != -1 ? before.find(ckey) : UT_Vector3(0, 0, 0);
                // Only the grain's share enters here, as if the collider could not give way.
                const UT_Vector3 f = computeContactForce(
                    pen, nrm, urel, k, 50, viscous(sliding(i, (p - xi).length2())), dt, shear);
                after.keep(ckey, shear);
                fi += f;
                ti += cross(p - xi, f);
            }
        }
        myF[(size_t)i] = fi;
        myT[(size_t)i] = ti;
        // Lower grains are done with this one: its force is complete.
        writeForce(i);
        // Marks how far the forces have been written, for the loop that finishes up after an
        // interrupt.
        reached = i + 1;
        if (history)
        {
            // Slots past both counts are free already.
            int32 *keys = pt->castAttribData<int32>(keyoff);
            float *shear = pt->castAttribData<float>(shearoff);
            // With 3 contacts before and 1 after, slot 0 is rewritten and slots 1 and 2 are freed.
            // Left alone, their old keys would be read as live contacts in the next step.
            for (int c = 0; c < std::max(after.myCount, before.myCount); ++c)
            {
                const bool held = c < after.myCount;
                keys[c] = held ? after.myKeys[c] : -1;
                for (int a = 0; a < 3; ++a)
                    shear[3 * c + a] = held ? after.myShear[c][a] : 0.0f;
            }
        }
    }
    // Grains past an interrupt keep what the grains before gave them.
    copyTo(n - 1);
    // The copyTo call has read in the grains not reached so far, so that no values from an earlier
    // step are written. After a full pass both the call and this loop do nothing.
    for (int i = reached; i < n; ++i)
        writeForce(i);
}

void
GAS_ParticleForces::clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info)
{
    gasClearPointForces(gdp, true, info);
}

// Adds the acceleration times dt to v and w for one job's range of points, with density in the
// place of the mass. Jobs write only to their own points, so they need no lock. If one of the six
// attributes is missing, no velocity changes.
void
GAS_ParticleForces::applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
    GEO_AttributeHandle w = gdp->getPointAttribute("w");
    if (!force.isAttributeValid() || !v.isAttributeValid() || !density.isAttributeValid() ||
        !pscale.isAttributeValid() || !torque.isAttributeValid() || !w.isAttributeValid())
        return;
    const float dt = (float)timestep;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // An interrupt leaves the rest of this job's points at their old velocities.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        density.setElement(pt);
        pscale.setElement(pt);
        const float rho = density.getF(), ps = pscale.getF();
        // A grain of no density or size has no defined inertia: it keeps
        // its velocities.
        if (rho == 0 || !(ps > 0))
            continue;
        force.setElement(pt);
        torque.setElement(pt);
        v.setElement(pt);
        w.setElement(pt);
        // The inertia of a solid ball divided by its mass, with pscale as the radius; the factor 1
        // / rho brings in the mass. pscale 0.5 gives 0.1, so torque 2, density 4 and dt 0.1 add 2
        // / 4 / 0.1 * 0.1 = 0.5 to w.
        const float inertia = 0.4f * ps * ps;
        v.setV3(v.getV3() + force.getV3() * (1 / rho) * dt);
        w.setV3(w.getV3() + torque.getV3() * (1 / rho) * (1 / inertia) * dt);
    }
}

const SIM_DopDescription *
GAS_ParticleForces::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name thePressure("dopressure", "Enable Pressure Force");
    static PRM_Name theStrength("repulsionstrength", "Repulsion Strength");
    static PRM_Default theStrengthDefault(10000000);
    static PRM_Name theComputeV("computev", "Compute New Velocity");
    static PRM_Name theCollide("docollision", "Do Collisions");
    // The empty template at the end closes the list. The three toggles start switched on.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &thePressure, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theStrength, &theStrengthDefault),
        PRM_Template(PRM_TOGGLE, 1, &theComputeV, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theCollide, PRMoneDefaults),
        PRM_Template()};
    // Built on the first call and shared by later ones, so the returned pointer stays valid and
    // the caller does not own it.
    static SIM_DopDescription theDescription(true, "gasparticleforces", "Gas Particle Forces",
                                             "Particle Forces", "GAS_ParticleForces",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ParticleForces, GAS_SubSolver, "Gas Particle Forces",
                       getDopDescription())
