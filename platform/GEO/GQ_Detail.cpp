/*
 * Builds linked directed edges for the closed faces of a detail, so that neighbours can be reached
 * through pointers. Each usable face gets one edge per side, joined in a ring, and an edge is
 * paired through mySym with one running the opposite way. Sides left without a partner get an
 * outside edge, and these are then chained together. Addresses of faces and edges are stored
 * throughout, so myFaces and myEdges must not move their elements as they grow.
 */
#include "GQ_Detail.h"

#include "GB_PrimitiveGroup.h"
#include "GEO_Detail.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "UT_FlatTable.h"

#include <unordered_map>
#include <vector>

namespace
{
uint64
edgeKey(const GEO_Point *a, const GEO_Point *b)
{
    // The order matters: 2 to 5 and 5 to 2 give different keys, which lets a side look up its
    // opposite.
    return uint64(uint32(a->getNum())) << 32 | uint64(uint32(b->getNum()));
}

// Sides waiting for a partner, by key; at most one side per key.
struct OpenSide
{
    uint64 myKey;
    GQ_Edge *myEdge;
};
struct OpenSideSlots
{
    typedef OpenSide Slot;
    typedef uint64 Key;
    static const bool theHighBits = true;
    static uint64_t hash(uint64 key) { return key * 0x9E3779B97F4A7C15ull; }
    static uint64 key(const OpenSide &s) { return s.myKey; }
    static bool holds(const OpenSide &s, uint64 key) { return s.myKey == key; }
    // The null edge marks a free slot, so no key value has to be reserved.
    static bool isEmpty(const OpenSide &s) { return !s.myEdge; }
    static OpenSide empty() { return OpenSide{0, nullptr}; }
};
} // namespace

GQ_Detail::GQ_Detail(GEO_Detail *gdp, const GB_PrimitiveGroup *group, fpreal32)
    : myDetail(gdp)
{
    if (!gdp)
        return;
    UT_FlatTable<OpenSideSlots> open(1024);
    for (int i = 0, n = gdp->getNumPrimitives(); i < n; ++i)
    {
        GEO_Primitive *prim = gdp->primitives()(i);
        if ((group && !group->containsIndex(i)) || !(prim->getPrimitiveId() & GEOPRIMFACE) ||
            !static_cast<GEO_Face *>(prim)->isClosed())
            continue;
        const int nv = prim->getVertexCount();
        bool usable = nv >= 3;
        // A missing point has no number to build a key from, and two equal neighbouring points
        // would give a side that ends where it starts.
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
            // Faces wound alike cross a shared side in opposite directions: 1 2 3 has 2 to 3, and
            // 3 2 4 has 3 to 2. A matched side is erased, so a third one cannot pair with it.
            if (OpenSide *side = open.find(edgeKey(to, e->myOrg)))
            {
                GQ_Edge *partner = side->myEdge;
                e->mySym = partner;
                partner->mySym = e;
                open.erase(side);
            }
            else
                open.insert(OpenSide{edgeKey(e->myOrg, to), e});
        }
    }

    // Outside partners for the unpaired sides, linked around the holes.
    std::unordered_multimap<const GEO_Point *, GQ_Edge *> starts;
    std::vector<GQ_Edge *> outside;
    // The count is taken before the loop because outside edges are appended to the same container.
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
        // For a lone triangle 1 2 3 the outside edges run 2 to 1, 3 to 2 and 1 to 3, so 2 to 1 is
        // followed by 1 to 3. Erasing the start gives each edge at most one predecessor where
        // holes meet at a point.
        auto it = starts.find(b->dest());
        if (it == starts.end())
            continue;
        b->myLNext = it->second;
        it->second->myLPrev = b;
        starts.erase(it);
    }
}
