/*
 * Records contacts as fourteen parallel arrays, one for each field, in which one index across all
 * of them is one impact. Single records enter through appendRecord(), and bulk work such as
 * reserving, removing, merging and copying runs over the arrays through one macro, so that their
 * lengths stay equal. A separate group of functions computes the impulse a contact needs: each
 * getRequiredImpulse() overload works out one more input and passes it to the next. Saved records
 * are a count followed by the arrays in a fixed order, which loading repeats.
 */
#include "SIM_Impacts.h"

#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_QueryArrays.h"
#include "SIM_QueryCombine.h"
#include "SIM_Solver.h"
#include "UT_IStream.h"
#include "UT_OStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <ostream>

SIM_Impacts::SIM_Impacts(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Impacts::~SIM_Impacts() {}

const UT_Vector3 &
SIM_Impacts::getPosition(int i) const
{
    static const UT_Vector3 theZero(0, 0, 0);
    // The cast turns a negative index into a very large one, -1 into 4294967295, so a single
    // comparison rejects both ends. The fallback is static because a reference to it is returned.
    return (unsigned)i < myPositionArray.entries() ? myPositionArray((unsigned)i) : theZero;
}

const UT_Vector3 &
SIM_Impacts::getNormal(int i) const
{
    static const UT_Vector3 theZero(0, 0, 0);
    return (unsigned)i < myNormalArray.entries() ? myNormalArray((unsigned)i) : theZero;
}

void
SIM_Impacts::setImpulse(int i, fpreal32 impulse)
{
    // An index out of range is ignored.
    if ((unsigned)i < myImpulseArray.entries())
        myImpulseArray((unsigned)i) = impulse;
}

void
SIM_Impacts::appendRecord(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                          int flags, int ptnum, int primnum, fpreal32 primu, fpreal32 primv,
                          int otherobjid, int otherobjptnum, int otherobjprimnum,
                          fpreal32 otherobjprimu, fpreal32 otherobjprimv, const SIM_Time &time)
{
    // A solver adds records by the hundred a step: the arrays grow together
    // and by doubling, not a few slots at a time; most lists of a step hold
    // a record or two, and a kept one is cut to its records.
    const unsigned n = myPositionArray.entries();
    // The position array's capacity stands for that of all the arrays. Room grows from 0 to 2, 4,
    // 8 and so on.
    if (n >= myPositionArray.capacity())
        reserveRecords(n < 2 ? 2 : 2 * n);
    myPositionArray.append(pos);
    myNormalArray.append(normal);
    myImpulseArray.append(impulse);
    myFlagsArray.append(flags);
    myPtNumArray.append(ptnum);
    myPrimNumArray.append(primnum);
    myPrimUArray.append(primu);
    myPrimVArray.append(primv);
    myOtherObjIdArray.append(otherobjid);
    myOtherObjPtNumArray.append(otherobjptnum);
    myOtherObjPrimNumArray.append(otherobjprimnum);
    myOtherObjPrimUArray.append(otherobjprimu);
    myOtherObjPrimVArray.append(otherobjprimv);
    // Times are kept in single precision, which is also how they are saved and loaded.
    myTimeArray.append((fpreal32)time);
    handleModification(-1);
}

void
SIM_Impacts::addPositionImpact(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                               int otherobjid, int otherobjptnum, int otherobjprimnum,
                               fpreal32 otherobjprimu, fpreal32 otherobjprimv,
                               const SIM_Time &time, int flags)
{
    // A point and primitive number of -1 says that the contact is known only by its position on
    // this object; u and v then hold 0.
    appendRecord(pos, normal, impulse, flags, -1, -1, 0, 0, otherobjid, otherobjptnum,
                 otherobjprimnum, otherobjprimu, otherobjprimv, time);
}

void
SIM_Impacts::addPointImpact(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                            int ptnum, int otherobjid, int otherobjptnum, int otherobjprimnum,
                            fpreal32 otherobjprimu, fpreal32 otherobjprimv, const SIM_Time &time,
                            int flags)
{
    // Only the point number is known on this object's side, so the primitive stays -1.
    appendRecord(pos, normal, impulse, flags, ptnum, -1, 0, 0, otherobjid, otherobjptnum,
                 otherobjprimnum, otherobjprimu, otherobjprimv, time);
}

void
SIM_Impacts::addPrimitiveImpact(const UT_Vector3 &pos, const UT_Vector3 &normal,
                                fpreal32 impulse, int primnum, fpreal32 primu, fpreal32 primv,
                                int otherobjid, int otherobjptnum, int otherobjprimnum,
                                fpreal32 otherobjprimu, fpreal32 otherobjprimv,
                                const SIM_Time &time, int flags)
{
    // Here the primitive and its u and v are known, and the point number stays -1.
    appendRecord(pos, normal, impulse, flags, -1, primnum, primu, primv, otherobjid,
                 otherobjptnum, otherobjprimnum, otherobjprimu, otherobjprimv, time);
}

namespace
{
template <typename A>
void
removeAt(A &a, unsigned i)
{
    // An index past the end, which includes a negative one after its cast to unsigned, leaves the
    // array alone.
    if (a.entries() > i)
        a.removeAt(i);
}

// Chosen over the template for vector arrays. Moves the later entries down one place, which keeps
// their order: removing index 1 from a, b, c, d leaves a, c, d.
void
removeAt(UT_Vector3Array &a, unsigned i)
{
    const unsigned n = a.entries();
    if (n <= i)
        return;
    for (unsigned k = i + 1; k < n; ++k)
        a(k - 1) = a(k);
    a.entries(n - 1);
}

void
appendAll(UT_Vector3Array &a, const UT_Vector3Array &b)
{
    for (unsigned i = 0; i < b.entries(); ++i)
        a.append(b(i));
}
template <typename A>
void
appendAll(A &a, const A &b)
{
    a.concat(b);
}
} // namespace

// Applies DO to every record array. A new field has to be added here, and also in the places that
// spell the arrays out: appendRecord(), mergeImpactsInTimeRange(), getMemorySizeSubclass(), the
// query, saveRecords() and loadRecords(). An array left out would fall out of step with the
// others.
#define SIM_FOR_EACH_ARRAY(DO)                                                              \
    DO(myPositionArray);                                                                    \
    DO(myNormalArray);                                                                      \
    DO(myImpulseArray);                                                                     \
    DO(myFlagsArray);                                                                       \
    DO(myPtNumArray);                                                                       \
    DO(myPrimNumArray);                                                                     \
    DO(myPrimUArray);                                                                       \
    DO(myPrimVArray);                                                                       \
    DO(myOtherObjIdArray);                                                                  \
    DO(myOtherObjPtNumArray);                                                               \
    DO(myOtherObjPrimNumArray);                                                             \
    DO(myOtherObjPrimUArray);                                                               \
    DO(myOtherObjPrimVArray);                                                               \
    DO(myTimeArray)

void
SIM_Impacts::reserveRecords(unsigned n)
{
// Only arrays with less room than n are resized, so reserving never cuts one down.
#define SIM_RESERVE(A)                                                                      \
    if (A.capacity() < n)                                                                   \
    A.resize(n)
    SIM_FOR_EACH_ARRAY(SIM_RESERVE);
#undef SIM_RESERVE
}

void
SIM_Impacts::removeImpact(int index)
{
    const unsigned i = (unsigned)index;
#define SIM_REMOVE(A) removeAt(A, i)
    SIM_FOR_EACH_ARRAY(SIM_REMOVE);
#undef SIM_REMOVE
    handleModification(-1);
}

void
SIM_Impacts::removeLastImpact()
{
    if (getNumImpacts() > 0)
        removeImpact(getNumImpacts() - 1);
}

void
SIM_Impacts::mergeImpacts(const SIM_Impacts &o)
{
    // Merging an empty list leaves this item unmarked as modified.
    if (o.getNumImpacts() <= 0)
        return;
    const unsigned n = myPositionArray.entries();
    const unsigned need = n + (unsigned)o.getNumImpacts();
    // Reserves the larger of the exact need and twice the present count, so repeated small merges
    // don't reallocate each time. With 10 records in full arrays, merging 3 reserves 20, while
    // merging 30 reserves 40.
    if (need > myPositionArray.capacity())
        reserveRecords(need > 2 * n ? need : 2 * n);
#define SIM_APPEND(A) appendAll(A, o.A)
    SIM_FOR_EACH_ARRAY(SIM_APPEND);
#undef SIM_APPEND
    handleModification(-1);
}

void
SIM_Impacts::fitRecords()
{
    bool cut = false;
// Drops the spare room that growth by doubling leaves behind, one array at a time.
#define SIM_FIT(A)                                                                          \
    if (A.capacity() != A.entries())                                                        \
    {                                                                                       \
        A.resize(A.entries());                                                              \
        cut = true;                                                                         \
    }
    SIM_FOR_EACH_ARRAY(SIM_FIT);
#undef SIM_FIT
    // The memory size counts capacity, so it goes stale when an array is cut. The records
    // themselves are unchanged, and so no modification is signalled.
    if (cut)
        setNeedsToRecalculateMemorySize();
}

void
SIM_Impacts::mergeImpactsInTimeRange(const SIM_Impacts &o, const SIM_Time &start,
                                     const SIM_Time &end)
{
    bool added = false;
    for (int i = 0; i < o.getNumImpacts(); ++i)
    {
        const SIM_Time t = o.getTime(i);
        // Takes times after start up to and including end, with a tolerance of 1e-5. For a range
        // from 1.0 to 1.5, a record at 1.0 is left out and one at 1.5 is taken, so ranges that
        // follow each other don't both take a record on their shared boundary.
        if (!(t - start > 1e-5 && t - end <= 1e-5))
            continue;
        const unsigned k = (unsigned)i;
        myPositionArray.append(o.myPositionArray(k));
        myNormalArray.append(o.myNormalArray(k));
        myImpulseArray.append(o.myImpulseArray(k));
        myFlagsArray.append(o.myFlagsArray(k));
        myPtNumArray.append(o.myPtNumArray(k));
        myPrimNumArray.append(o.myPrimNumArray(k));
        myPrimUArray.append(o.myPrimUArray(k));
        myPrimVArray.append(o.myPrimVArray(k));
        myOtherObjIdArray.append(o.myOtherObjIdArray(k));
        myOtherObjPtNumArray.append(o.myOtherObjPtNumArray(k));
        myOtherObjPrimNumArray.append(o.myOtherObjPrimNumArray(k));
        myOtherObjPrimUArray.append(o.myOtherObjPrimUArray(k));
        myOtherObjPrimVArray.append(o.myOtherObjPrimVArray(k));
        myTimeArray.append(o.myTimeArray(k));
        added = true;
    }
    if (added)
        handleModification(-1);
}

// Overwrites one record with another, field by field. Both indices must be below the record count,
// as nothing here checks them.
void
SIM_Impacts::copyRecord(unsigned to, unsigned from)
{
#define SIM_COPY(A) A(to) = A(from)
    SIM_FOR_EACH_ARRAY(SIM_COPY);
#undef SIM_COPY
}

void
SIM_Impacts::setAllEntries(unsigned n)
{
// Gives all the arrays the same count in one go, which is what keeps them parallel.
#define SIM_ENTRIES(A) A.entries(n)
    SIM_FOR_EACH_ARRAY(SIM_ENTRIES);
#undef SIM_ENTRIES
}

void
SIM_Impacts::keepOnlyImpactsForAffectors(const SIM_ObjectArray &affectors, int excludeid,
                                         int start)
{
    const int n = getNumImpacts();
    if (start < 0)
        start = 0;
    if (start >= n)
        return;
    // Packs the kept records towards the front in their old order; k is where the next one goes
    // and never passes i, so no unread record is overwritten. Take start 1, other ids 7, 3, 9, 3,
    // excludeid 9 and only 3 among the affectors: record 0 is before start and stays, record 1
    // stays, record 2 is dropped, record 3 moves to 2, and three records remain.
    unsigned k = (unsigned)start;
    for (unsigned i = (unsigned)start; i < (unsigned)n; ++i)
    {
        const int other = myOtherObjIdArray(i);
        // excludeid is dropped even when it is among the affectors.
        if (other == excludeid || !affectors.findObjectById(other))
            continue;
        if (k != i)
            copyRecord(k, i);
        ++k;
    }
    if (k < (unsigned)n)
        setAllEntries(k);
}

// ---------------------------------------------------------------------------
// Contact impulses

namespace
{
// Finds how one body takes part in a contact: its velocity there, and the matrix that turns an
// impulse into a change of that velocity. Without an object both are zero, which acts as an
// immovable body at rest.
void
bodyResponse(const SIM_Object *object, int ptnum, bool fixed, const UT_Vector3 &pos,
             UT_DMatrix3 &matrix, UT_Vector3 &vel)
{
    matrix = UT_DMatrix3(0.0);
    vel.assign(0, 0, 0);
    if (!object)
        return;
    // Set before the test for a fixed body, because a fixed body can still be moving and its
    // velocity counts in the contact. Its matrix stays zero, so impulses don't change its motion.
    vel = ptnum >= 0 ? object->getVelocityAtPoint(ptnum)
                     : object->getVelocityAtPosition(pos, false, true);
    const SIM_Solver *solver = object->getSolver();
    if (fixed || !solver)
        return;
    // Makes the same choice between point and position as the velocity above, so that both
    // describe the same spot.
    if (ptnum >= 0)
        solver->getPointImpulseMassMatrix(*object, ptnum, matrix);
    else
        solver->getImpulseMassMatrix(*object, pos, matrix);
}
} // namespace

UT_Vector3
SIM_Impacts::getRequiredImpulse(const UT_Vector3 &pos, const UT_Vector3 &normal,
                                const SIM_Object *object, int objectptnum, bool objectfixed,
                                const SIM_Object *affector, int affectorptnum,
                                bool affectorfixed, fpreal32 bounce, fpreal32 friction,
                                fpreal32 dynamicfriction)
{
    UT_DMatrix3 ma;
    UT_Vector3 va;
    // Works out the object's side only. A caller that already has this matrix and velocity can use
    // the next overload directly.
    bodyResponse(object, objectptnum, objectfixed, pos, ma, va);
    return getRequiredImpulse(ma, va, pos, normal, affector, affectorptnum, affectorfixed,
                              bounce, friction, dynamicfriction);
}

UT_Vector3
SIM_Impacts::getRequiredImpulse(const UT_DMatrix3 &ma, const UT_Vector3 &va,
                                const UT_Vector3 &pos, const UT_Vector3 &n,
                                const SIM_Object *affector, int affectorptnum,
                                bool affectorfixed, fpreal32 bounce, fpreal32 friction,
                                fpreal32 dynamicfriction)
{
    UT_DMatrix3 mb;
    UT_Vector3 vb;
    bodyResponse(affector, affectorptnum, affectorfixed, pos, mb, vb);
    // The object's velocity as seen from the affector. A negative part along the normal means that
    // the two are approaching.
    const UT_Vector3 dv = va - vb;
    const fpreal32 dvn = dv.dot(n);
    // Bodies that are separating, or at rest against each other within 1e-5, need no impulse.
    if (dvn >= -1e-5f)
        return UT_Vector3(0, 0, 0);
    // Dividing by n.dot(n) makes this step independent of the normal's length. The wanted relative
    // velocity is the approach reversed and scaled by bounce, with no tangential part: for dv (10,
    // -3, 0), n (0, 1, 0) and bounce 0.5, vn is (0, -3, 0) and the target (0, 1.5, 0).
    const UT_Vector3 vn = n * (dvn / n.dot(n));
    const UT_Vector3 target = vn * -bounce;
    return getRequiredImpulse(target, ma, va, mb, vb, pos, n, friction, dynamicfriction);
}

UT_Vector3
SIM_Impacts::getRequiredImpulse(const UT_Vector3 &target, const UT_DMatrix3 &ma,
                                const UT_Vector3 &va, const UT_DMatrix3 &mb,
                                const UT_Vector3 &vb, const UT_Vector3 &, const UT_Vector3 &n,
                                fpreal32 friction, fpreal32 dynamicfriction)
{
    const UT_Vector3 dv = va - vb;
    // The impulse acts on both bodies in opposite directions, so their responses add up in the
    // relative velocity.
    const UT_DMatrix3 k = ma + mb;
    // The inversion works in place, so it is done on a copy; k itself is needed again for the
    // sliding case.
    UT_DMatrix3 kinv = k;
    kinv.safeInvertSymmetric(0.001);
    // The impulse that would reach the target exactly, stopping all sliding. Continuing the
    // example with k as 0.5 times the identity, target - dv is (-10, 4.5, 0) and j is (-20, 9, 0).
    const UT_Vector3 j = colVecMult(kinv, target - dv);
    // The split into normal and tangential parts takes n to be of unit length.
    const fpreal32 jn = j.dot(n);
    UT_Vector3 t = j - n * jn;
    const fpreal32 l = t.normalize();
    // Within the friction cone the contact sticks and the full impulse holds. With friction 0.5
    // the example allows 4.5 but needs 20, so it slides.
    if (l <= std::abs(friction * jn))
        return j;
    // The dynamic value scales friction and is capped at 1, so sliding friction never exceeds the
    // sticking limit. With 0.8 the factor is 0.8 * 0.5 = 0.4, and d is (-0.4, 1, 0).
    const fpreal32 m = std::min(dynamicfriction, 1.0f);
    const UT_Vector3 d = n + t * (m * friction);
    const fpreal64 denom = (fpreal64)n.dot(colVecMult(k, d));
    // Both bodies fixed (or a response that cannot move along d): no
    // impulse along the friction cone can change the normal velocity.
    if (denom == 0.0 || !std::isfinite(denom))
        return UT_Vector3(0, 0, 0);
    // Scales d so that the normal velocity still reaches its target while the tangential one is
    // only slowed. In the example s is 4.5 / 0.5 = 9 and the impulse (-3.6, 9, 0), which takes the
    // normal velocity from -3 to 1.5 and the sliding one from 10 to 8.2.
    const fpreal64 s = (fpreal64)(target - dv).dot(n) / denom;
    return d * (fpreal32)s;
}

void
SIM_Impacts::splitImpulse(const UT_Vector3 &impulse, const UT_Vector3 &normal,
                          fpreal32 &normalpart, UT_Vector3 &tangentpart)
{
    // The normal should be of unit length for normalpart to be the impulse's size along it. For
    // (-3.6, 9, 0) and normal (0, 1, 0) the parts are 9 and (-3.6, 0, 0).
    normalpart = impulse.dot(normal);
    tangentpart = impulse - normal * normalpart;
}

// ---------------------------------------------------------------------------
// Data hooks

void
SIM_Impacts::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    setAllEntries(0);
}

void
SIM_Impacts::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_Impacts *o =
        static_cast<const SIM_Impacts *>(castConstPointerToType(source, "SIM_Impacts"));
    if (!o)
        return;
#define SIM_ASSIGN(A) A = o->A
    SIM_FOR_EACH_ARRAY(SIM_ASSIGN);
#undef SIM_ASSIGN
}

int64
SIM_Impacts::getMemorySizeSubclass() const
{
    int64 size = SIM_Data::getMemorySizeSubclass();
    // A vector takes three floats of 4 bytes, and the entries of the other arrays take 4 bytes
    // each. Capacity is counted, not entries, so fitRecords() lowers this figure.
    size += 12 * (int64)(myPositionArray.capacity() + myNormalArray.capacity());
#define SIM_SIZE(A) size += 4 * (int64)A.capacity()
    SIM_SIZE(myImpulseArray);
    SIM_SIZE(myFlagsArray);
    SIM_SIZE(myPtNumArray);
    SIM_SIZE(myPrimNumArray);
    SIM_SIZE(myPrimUArray);
    SIM_SIZE(myPrimVArray);
    SIM_SIZE(myOtherObjIdArray);
    SIM_SIZE(myOtherObjPtNumArray);
    SIM_SIZE(myOtherObjPrimNumArray);
    SIM_SIZE(myOtherObjPrimUArray);
    SIM_SIZE(myOtherObjPrimVArray);
    SIM_SIZE(myTimeArray);
#undef SIM_SIZE
    return size;
}

SIM_Query *
SIM_Impacts::createQueryObjectSubclass() const
{
    SIM_QueryArrays *arrays = new SIM_QueryArrays(this);
    const char *rec = "Impacts";
    // Each array becomes one field of the "Impacts" record, under the name that queries ask for.
    arrays->addArray(rec, "position", &myPositionArray);
    arrays->addArray(rec, "normal", &myNormalArray);
    arrays->addArray(rec, "impulse", &myImpulseArray);
    arrays->addArray(rec, "flags", &myFlagsArray);
    arrays->addArray(rec, "ptnum", &myPtNumArray);
    arrays->addArray(rec, "primnum", &myPrimNumArray);
    arrays->addArray(rec, "primu", &myPrimUArray);
    arrays->addArray(rec, "primv", &myPrimVArray);
    arrays->addArray(rec, "otherobjid", &myOtherObjIdArray);
    arrays->addArray(rec, "otherobjptnum", &myOtherObjPtNumArray);
    arrays->addArray(rec, "otherobjprimnum", &myOtherObjPrimNumArray);
    arrays->addArray(rec, "otherobjprimu", &myOtherObjPrimUArray);
    arrays->addArray(rec, "otherobjprimv", &myOtherObjPrimVArray);
    arrays->addArray(rec, "time", &myTimeArray);
    return new SIM_QueryCombine(new SIM_Query(this), arrays);
}

// ---------------------------------------------------------------------------
// Packets

namespace
{
void
writeText(std::ostream &os, const int *v, int64 n)
{
    // The longest int, -2147483648 with its space, takes 12 characters, so nothing is cut off.
    char buf[32];
    for (int64 i = 0; i < n; ++i)
    {
        std::snprintf(buf, sizeof(buf), "%d ", v[i]);
        os << buf;
    }
    os << '\n';
}

void
writeText(std::ostream &os, const fpreal32 *v, int64 n)
{
    char buf[48];
    for (int64 i = 0; i < n; ++i)
    {
        // Nine significant digits give back the same float.
        std::snprintf(buf, sizeof(buf), "%.9g ", (double)v[i]);
        os << buf;
    }
    os << '\n';
}

template <typename T>
void
writeNumbers(std::ostream &os, const T *v, int64 n, bool binary)
{
    if (binary)
        UTwrite(os, v, n);
    else
        writeText(os, v, n);
}

template <typename T>
bool
readNumbers(UT_IStream &is, T *v, int64 n)
{
    // The stream's own kind decides between binary and text. Reading fewer numbers than asked for
    // counts as failure.
    return (is.isBinary() ? is.bread(v, n) : is.aread(v, n)) == n;
}

// Reads up to a bounded piece at a time, so a count that the data does
// not hold fails at the end of the data instead of allocating for it.
constexpr unsigned thePiece = 4096;

// T appears in no parameter, so callers have to name both types.
template <typename A, typename T>
bool
readArray(UT_IStream &is, A &a, unsigned n)
{
    T buf[thePiece];
    a.entries(0);
    for (unsigned done = 0; done < n;)
    {
        // A count of 10000 is read as pieces of 4096, 4096 and 1808. A count of 0 skips the loop
        // and leaves the array empty, which is a success.
        const unsigned k = std::min(thePiece, n - done);
        if (!readNumbers(is, buf, k))
            return false;
        for (unsigned i = 0; i < k; ++i)
            a.append(buf[i]);
        done += k;
    }
    return true;
}

bool
readVectors(UT_IStream &is, UT_Vector3Array &a, unsigned n)
{
    fpreal32 buf[3 * thePiece];
    a.entries(0);
    for (unsigned done = 0; done < n;)
    {
        const unsigned k = std::min(thePiece, n - done);
        // Three numbers make one vector, so a full piece is 12288 floats.
        if (!readNumbers(is, buf, 3 * (int64)k))
            return false;
        for (unsigned i = 0; i < k; ++i)
            a.append(UT_Vector3(buf[3 * i], buf[3 * i + 1], buf[3 * i + 2]));
        done += k;
    }
    return true;
}

void
writeVectors(std::ostream &os, const UT_Vector3Array &a, bool binary)
{
    const unsigned n = a.entries();
    // Lays the vectors out as x, y, z after each other, the order in which readVectors() puts them
    // back together.
    std::vector<fpreal32> buf(3 * (size_t)n);
    for (unsigned i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            buf[3 * (size_t)i + (size_t)c] = a(i)(c);
    writeNumbers(os, buf.data(), (int64)buf.size(), binary);
}
} // namespace

bool
SIM_Impacts::saveRecords(std::ostream &os, bool binary) const
{
    const int n = getNumImpacts();
    // The count comes first because loadRecords() needs it to know how much to read for each
    // array. The arrays carry no names or lengths of their own, so their order here must match the
    // order there.
    writeNumbers(os, &n, 1, binary);
    writeVectors(os, myPositionArray, binary);
    writeVectors(os, myNormalArray, binary);
#define SIM_WRITE(A) writeNumbers(os, A.array(), (int64)A.entries(), binary)
    SIM_WRITE(myImpulseArray);
    SIM_WRITE(myFlagsArray);
    SIM_WRITE(myPtNumArray);
    SIM_WRITE(myPrimNumArray);
    SIM_WRITE(myPrimUArray);
    SIM_WRITE(myPrimVArray);
    SIM_WRITE(myOtherObjIdArray);
    SIM_WRITE(myOtherObjPtNumArray);
    SIM_WRITE(myOtherObjPrimNumArray);
    SIM_WRITE(myOtherObjPrimUArray);
    SIM_WRITE(myOtherObjPrimVArray);
    SIM_WRITE(myTimeArray);
#undef SIM_WRITE
    return (bool)os;
}

bool
SIM_Impacts::loadRecords(UT_IStream &is)
{
    int n = 0;
    if (!readNumbers(is, &n, 1))
        return false;
    // Refused before the cast, which would turn -1 into 4294967295 records.
    if (n < 0)
        return false;
    const unsigned un = (unsigned)n;
    bool ok = readVectors(is, myPositionArray, un) && readVectors(is, myNormalArray, un);
// Once a read fails, ok stays false and the remaining reads are skipped. The array type is spelled
// out because each array needs its matching number type.
#define SIM_READF(A) ok = ok && readArray<UT_FloatArray, fpreal32>(is, A, un)
#define SIM_READI(A) ok = ok && readArray<UT_IntArray, int>(is, A, un)
    SIM_READF(myImpulseArray);
    SIM_READI(myFlagsArray);
    SIM_READI(myPtNumArray);
    SIM_READI(myPrimNumArray);
    SIM_READF(myPrimUArray);
    SIM_READF(myPrimVArray);
    SIM_READI(myOtherObjIdArray);
    SIM_READI(myOtherObjPtNumArray);
    SIM_READI(myOtherObjPrimNumArray);
    SIM_READF(myOtherObjPrimUArray);
    SIM_READF(myOtherObjPrimVArray);
    SIM_READF(myTimeArray);
#undef SIM_READF
#undef SIM_READI
    if (!ok)
    {
        // The arrays stay parallel: a cut record list keeps no records.
        setAllEntries(0);
    }
    return ok;
}

void
SIM_Impacts::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    // Written without options, this packet goes between the base data and the records, and
    // loadSubclass() reads it back at the same place.
    saveOptionPacket(os, "SIM_Impacts", nullptr);
    saveRecords(os, true);
}

bool
SIM_Impacts::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    if (!loadOptionPacket(is, "SIM_Impacts", nullptr))
        return false;
    return loadRecords(is);
}

SIM_IMPLEMENT_DATATYPE(SIM_Impacts, SIM_Data, "Impact Information",
                       SIM_Data::getEmptyDopDescription())
