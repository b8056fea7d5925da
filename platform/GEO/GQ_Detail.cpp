#include "GQ_Detail.h"

#include "GB_PrimitiveGroup.h"
#include "GEO_Detail.h"
#include "GEO_Face.h"
#include "GEO_Point.h"

#include <unordered_map>
#include <vector>

namespace
{
uint64
edgeKey(const GEO_Point *a, const GEO_Point *b)
{
    return uint64(uint32(a->getNum())) << 32 | uint64(uint32(b->getNum()));
}

// Sides waiting for a partner, by key: open addressing with linear probing,
// a removal shifting the entries after it back.  At most one side per key.
class OpenSides
{
public:
    OpenSides() : mySlots(1024), myCount(0), myShift(54) {}
    // The slot holding key, or the empty slot where it would go.
    size_t slot(uint64 key) const
    {
        const size_t mask = mySlots.size() - 1;
        size_t i = home(key);
        while (mySlots[i].myEdge && mySlots[i].myKey != key)
            i = (i + 1) & mask;
        return i;
    }
    GQ_Edge *at(size_t i) const { return mySlots[i].myEdge; }
    void insertNew(uint64 key, GQ_Edge *e)
    {
        if (2 * (myCount + 1) > mySlots.size())
            grow();
        const size_t i = slot(key);
        if (mySlots[i].myEdge)
            return;
        mySlots[i] = Slot{key, e};
        ++myCount;
    }
    void erase(size_t i)
    {
        const size_t mask = mySlots.size() - 1;
        for (size_t j = (i + 1) & mask; mySlots[j].myEdge; j = (j + 1) & mask)
        {
            // j may fill i when i lies between j's home and j
            if (((j - home(mySlots[j].myKey)) & mask) >= ((j - i) & mask))
            {
                mySlots[i] = mySlots[j];
                i = j;
            }
        }
        mySlots[i].myEdge = nullptr;
        --myCount;
    }

private:
    struct Slot
    {
        uint64 myKey = 0;
        GQ_Edge *myEdge = nullptr;
    };
    size_t home(uint64 key) const
    {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> myShift);
    }
    void grow()
    {
        std::vector<Slot> old(mySlots.size() * 2);
        old.swap(mySlots);
        --myShift;
        for (const Slot &s : old)
            if (s.myEdge)
                mySlots[slot(s.myKey)] = s;
    }

    std::vector<Slot> mySlots; // a power of two of them
    size_t myCount;
    int myShift; // 64 - log2 of the slot count
};
} // namespace

GQ_Detail::GQ_Detail(GEO_Detail *gdp, const GB_PrimitiveGroup *group, fpreal32)
    : myDetail(gdp)
{
    if (!gdp)
        return;
    OpenSides open;
    for (int i = 0, n = gdp->getNumPrimitives(); i < n; ++i)
    {
        GEO_Primitive *prim = gdp->primitives()(i);
        if ((group && !group->containsIndex(i)) || !(prim->getPrimitiveId() & GEOPRIMFACE) ||
            !static_cast<GEO_Face *>(prim)->isClosed())
            continue;
        const int nv = prim->getVertexCount();
        bool usable = nv >= 3;
        for (int v = 0; v < nv && usable; ++v)
            usable = prim->getVertex(v).getPt() && prim->getVertex(v).getPt() !=
                                                       prim->getVertex((v + 1) % nv).getPt();
        if (!usable)
            continue;
        myFaces.emplace_back();
        GQ_Face &face = myFaces.back();
        face.myPrim = prim;
        face.myIndex = int(myFaces.size()) - 1;
        const size_t first = myEdges.size();
        for (int v = 0; v < nv; ++v)
        {
            myEdges.emplace_back();
            GQ_Edge &e = myEdges.back();
            e.myOrg = prim->getVertex(v).getPt();
            e.myLFace = &face;
        }
        for (int v = 0; v < nv; ++v)
        {
            GQ_Edge &e = myEdges[first + size_t(v)];
            e.myLNext = &myEdges[first + size_t((v + 1) % nv)];
            e.myLPrev = &myEdges[first + size_t((v + nv - 1) % nv)];
        }
        face.myEdge = &myEdges[first];
        for (int v = 0; v < nv; ++v)
        {
            GQ_Edge *e = &myEdges[first + size_t(v)];
            GEO_Point *to = e->myLNext->myOrg;
            const size_t at = open.slot(edgeKey(to, e->myOrg));
            if (GQ_Edge *partner = open.at(at))
            {
                e->mySym = partner;
                partner->mySym = e;
                open.erase(at);
            }
            else
                open.insertNew(edgeKey(e->myOrg, to), e);
        }
    }

    // Outside partners for the unpaired sides, linked around the holes.
    std::unordered_multimap<const GEO_Point *, GQ_Edge *> starts;
    std::vector<GQ_Edge *> outside;
    for (size_t i = 0, n = myEdges.size(); i < n; ++i)
    {
        GQ_Edge *e = &myEdges[i];
        if (e->mySym)
            continue;
        myEdges.emplace_back();
        GQ_Edge *b = &myEdges.back();
        b->myOrg = e->myLNext->myOrg;
        b->mySym = e;
        e->mySym = b;
        starts.emplace(b->myOrg, b);
        outside.push_back(b);
    }
    for (GQ_Edge *b : outside)
    {
        auto it = starts.find(b->dest());
        if (it == starts.end())
            continue;
        b->myLNext = it->second;
        it->second->myLPrev = b;
        starts.erase(it);
    }
}
