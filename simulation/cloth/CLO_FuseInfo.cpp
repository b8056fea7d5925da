/*
 * Keeps disjoint sets of points that grow and join as pairs are added. The sets live in a list,
 * whose elements stay at their address, and a table indexed by object and point holds plain
 * pointers to them. Each change of membership therefore has to update the table as well, which add
 * does through setSlot.
 */
#include "CLO_FuseInfo.h"

#include <ostream>

int
cloFuseDataComparator(const CLO_PointId *a, const CLO_PointId *b)
{
    if (a->myFirst != b->myFirst)
        return a->myFirst < b->myFirst ? -1 : 1;
    if (a->mySecond != b->mySecond)
        return a->mySecond < b->mySecond ? -1 : 1;
    return 0;
}

CLO_FuseInfo::cloFusedPoint::~cloFusedPoint() {}

void
CLO_FuseInfo::cloFusedPoint::insertSorted(const CLO_PointId &p)
{
    // Binary search for the first point not smaller than p; an equal point is not filtered out, so
    // callers check for membership first.
    unsigned lo = 0, hi = entries();
    while (lo < hi)
    {
        const unsigned mid = lo + (hi - lo) / 2;
        if (cloFuseDataComparator(&p, &(*this)(mid)) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    insert(lo);
    (*this)(lo) = p;
}

CLO_FuseInfo::CLO_FuseInfo() {}

CLO_FuseInfo::~CLO_FuseInfo() {}

CLO_FuseInfo::cloFusedPoint *
CLO_FuseInfo::lookup(const CLO_PointId &a) const
{
    if (a.myFirst < 0 || a.myFirst >= (int)myLookup.size())
        return nullptr;
    const std::vector<cloFusedPoint *> &row = myLookup[(size_t)a.myFirst];
    if (a.mySecond < 0 || a.mySecond >= (int)row.size())
        return nullptr;
    return row[(size_t)a.mySecond];
}

int
CLO_FuseInfo::getRowLength(int obj) const
{
    return obj >= 0 && obj < (int)myLookup.size() ? (int)myLookup[(size_t)obj].size() : 0;
}

// Both numbers of a must be non-negative, which add checks before it gets here.
void
CLO_FuseInfo::setSlot(const CLO_PointId &a, cloFusedPoint *set)
{
    if ((int)myLookup.size() <= a.myFirst)
        myLookup.resize((size_t)a.myFirst + 1);
    std::vector<cloFusedPoint *> &row = myLookup[(size_t)a.myFirst];
    const size_t n = (size_t)a.mySecond + 1;
    if (row.size() < n)
    {
        // Reserves slack so that points added in rising order do not reallocate each time: n = 100
        // reserves 104, 1000 reserves 1128 and 2000 reserves 2250.
        if (row.capacity() < n)
            row.reserve(n <= 127 ? n + 4 : (n <= 1023 ? n + 128 : n + n / 8));
        row.resize(n, nullptr);
    }
    row[(size_t)a.mySecond] = set;
}

void
CLO_FuseInfo::add(const CLO_PointId &a, const CLO_PointId &b)
{
    if (a.myFirst < 0 || a.mySecond < 0 || b.myFirst < 0 || b.mySecond < 0)
        return;
    cloFusedPoint *sa = lookup(a);
    cloFusedPoint *sb = lookup(b);
    cloFusedPoint *keep;
    if (!sa && !sb)
    {
        mySets.emplace_back();
        keep = &mySets.back();
        keep->insertSorted(a);
        // A point fused to itself makes a set of one.
        if (cloFuseDataComparator(&a, &b) != 0)
            keep->insertSorted(b);
    }
    else if (!sa)
    {
        sb->insertSorted(a);
        keep = sb;
    }
    else if (!sb)
    {
        sa->insertSorted(b);
        keep = sa;
    }
    else if (sa == sb)
        keep = sa;
    else
    {
        // sorted union in one pass; sb's points move to sa
        cloFusedPoint merged;
        unsigned i = 0, j = 0;
        while (i < sa->entries() || j < sb->entries())
        {
            int c;
            if (i >= sa->entries())
                c = 1;
            else if (j >= sb->entries())
                c = -1;
            else
                c = cloFuseDataComparator(&(*sa)(i), &(*sb)(j));
            if (c <= 0)
            {
                merged.append((*sa)(i++));
                if (c == 0)
                    ++j;
            }
            else
                merged.append((*sb)(j++));
        }
        // The slots of sb are redirected while its points can still be read; once it is erased
        // below, a slot left behind would dangle.
        for (unsigned k = 0; k < sb->entries(); ++k)
            setSlot((*sb)(k), sa);
        GB_PointGroup *group = sa->myGroup;
        // Replaces the points through the base class, so sa stays at its address and the slots
        // that already point to it remain valid.
        static_cast<UT_RefArray<CLO_PointId> &>(*sa) = merged;
        sa->myGroup = group;
        for (auto it = mySets.begin(); it != mySets.end(); ++it)
            if (&*it == sb)
            {
                mySets.erase(it);
                break;
            }
        keep = sa;
    }
    // Needed for a point that has just joined; for one already in keep it writes the same pointer
    // again.
    setSlot(a, keep);
    setSlot(b, keep);
}

std::ostream &
operator<<(std::ostream &os, const CLO_FuseInfo &fuse)
{
    for (const CLO_FuseInfo::cloFusedPoint &set : fuse.getSets())
    {
        os << "{ ";
        for (unsigned k = 0; k < set.entries(); ++k)
            os << '(' << set(k).myFirst << ',' << set(k).mySecond << ") ";
        os << "}\n";
    }
    return os;
}
