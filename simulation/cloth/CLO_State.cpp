/*
 * Keeps a cloth object's solver counters as options beside two per-point arrays, and carries both
 * through copying, saving and loading. The arrays share one length, judged by the acceleration
 * count, so code that resizes one must resize the other. Saving and loading have to agree on the
 * order: base data, option packet, count, accelerations, contact states.
 */
#include "CLO_State.h"

#include "UT_IStream.h"
#include "UT_OStream.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int thePiece = 4096;

// Succeeds only when all n numbers arrive, in binary or text form, so a short read counts as a
// failure.
template <typename T>
bool
readNumbers(UT_IStream &is, T *v, int64 n)
{
    return (is.isBinary() ? is.bread(v, n) : is.aread(v, n)) == n;
}
} // namespace

CLO_State::CLO_State(const SIM_DataFactory *factory) : SIM_Data(factory), SIM_OptionsUser(this)
{
}

CLO_State::~CLO_State() {}

void
CLO_State::setNumPoints(int n)
{
    // A negative count is taken as zero, which empties both arrays.
    n = std::max(n, 0);
    if ((int)myAccelerations.entries() == n)
        return;
    myAccelerations.entries(0);
    myAccelerations.entries((unsigned)n);
    myAccelerations.zero();
    myCollisionStates.entries(0);
    myCollisionStates.entries((unsigned)n);
    myCollisionStates.constant(-1);
}

void
CLO_State::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    // Only options are set here; the per-point arrays keep what they hold.
    SIM_Options &o = getOptions();
    o.setOptionI("substeps", 1);
    o.setOptionB("failed", false);
    o.setOptionI("substepwait", 2);
    o.setOptionI("substepsuccess", 0);
    o.setOptionB("substepgrowtest", false);
    o.setOptionI("totalsubsteps", 0);
    o.setOptionI("totaliter", 0);
    o.setOptionI("totalstrainiter", 0);
    o.setOptionI("totalstrainrateiter", 0);
}

void
CLO_State::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const CLO_State *s = static_cast<const CLO_State *>(castConstPointerToType(source, "CLO_State"));
    // With a source of another type the base copy has already run, but the arrays stay as they
    // were.
    if (!s)
        return;
    myAccelerations = s->myAccelerations;
    myCollisionStates = s->myCollisionStates;
}

void
CLO_State::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    saveOptionPacket(os, "CLO_State", nullptr);
    const int n = (int)myAccelerations.entries();
    UTwrite(os, &n, 1);
    for (int i = 0; i < n; ++i)
        UTwrite(os, myAccelerations(i).data(), 3);
    // n counts accelerations, so the contact states must hold at least n entries.
    if (n)
        UTwrite(os, myCollisionStates.array(), n);
}

bool
CLO_State::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    if (!loadOptionPacket(is, "CLO_State", nullptr))
        return false;
    int n = 0;
    if (!readNumbers(is, &n, 1) || n < 0)
        return false;
    // Read a piece at a time: a count the data does not hold fails at its
    // end instead of allocating for it.
    CLO_Vector acc;
    UT_IntArray states;
    float fbuf[3 * thePiece];
    // For n = 10000 the pieces are 4096, 4096 and 1808 points. With n = 0 both loops are skipped
    // and the arrays end up empty.
    for (int done = 0; done < n;)
    {
        const int k = std::min(thePiece, n - done);
        if (!readNumbers(is, fbuf, 3 * (int64)k))
            return false;
        for (int i = 0; i < k; ++i)
            acc.append(UT_Vector3(fbuf[3 * i], fbuf[3 * i + 1], fbuf[3 * i + 2]));
        done += k;
    }
    int ibuf[thePiece];
    for (int done = 0; done < n;)
    {
        const int k = std::min(thePiece, n - done);
        if (!readNumbers(is, ibuf, k))
            return false;
        for (int i = 0; i < k; ++i)
            states.append(ibuf[i]);
        done += k;
    }
    // Assigned only after both loops finish, so a short read leaves the old arrays in place,
    // although the base data and options have been loaded by then.
    myAccelerations = acc;
    myCollisionStates = states;
    return true;
}

int64
CLO_State::getMemorySizeSubclass() const
{
    // Uses capacity rather than entry count, so reserved but unfilled room is included.
    return SIM_Data::getMemorySizeSubclass() +
           (int64)myAccelerations.capacity() * (int64)sizeof(UT_Vector3) +
           (int64)myCollisionStates.capacity() * (int64)sizeof(int);
}

SIM_IMPLEMENT_DATATYPE(CLO_State, SIM_Data, "Cloth State", SIM_Data::getEmptyDopDescription())
