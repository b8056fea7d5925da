/*
 * Stores which solver variables influence each other through wire segments and finds all that hang
 * together with a given one. The constructor builds linked edge lists inside one integer array,
 * and getConnected walks them breadth first.
 */
#include "wireGraph.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "WIRE_LiveDetail.h"
#include "wireCreateEquations.h"
#include "wireVariableMap.h"

wireGraph::wireGraph(const UT_PtrArray<const WIRE_LiveDetail *> &details, int nodes,
                     const wireVariableMap &linearMap, const wireVariableMap &angularMap)
    : myVisited(size_t(nodes > 0 ? nodes : 0), 0)
{
    for (int i = 0; i < nodes; ++i)
        myLinks.append(-1);
    UT_IntArray segments;
    wireGetSegments(segments, details);
    for (unsigned s = 0; s < segments.entries(); s += 4)
    {
        const int o = segments(s);
        const GEO_Primitive *prim =
            details(unsigned(o))->getLiveGeometry()->primitives()(segments(s + 1));
        const int pa = prim->getVertex(segments(s + 2)).getPt()->getNum();
        const int pb = prim->getVertex(segments(s + 3)).getPt()->getNum();
        int ring[4];
        int n = 0;
        for (int v : {linearMap.getVariable(o, pa), linearMap.getVariable(o, pb),
                      angularMap.getVariable(o, pa), angularMap.getVariable(o, pb)})
            if (v >= 0 && v < nodes)
                ring[n++] = v;
        // One-way edges suffice because they close a cycle: variables 4, 7 and 9 give 4-7, 7-9 and
        // 9-4, so each reaches the others.
        for (int k = 0; k < n; ++k)
            addEdge(ring[k], ring[(k + 1) % n]);
    }
}

wireGraph::~wireGraph() {}

// Puts the new record at the head of the list. With three nodes and no edges, adding 0 to 2 makes
// the array 3, -1, -1, -1, 2.
void
wireGraph::addEdge(int from, int to)
{
    const int record = (int)myLinks.entries();
    myLinks.append(myLinks(unsigned(from)));
    myLinks.append(to);
    myLinks(unsigned(from)) = record;
}

void
wireGraph::getConnected(UT_IntArray &out, int start) const
{
    out.entries(0);
    if (start < 0 || start >= (int)myVisited.size())
        return;
    out.append(start);
    myVisited[size_t(start)] = 1;
    // out is also the queue, so the loop runs on while it grows.
    for (unsigned k = 0; k < out.entries(); ++k)
        for (int e = myLinks(unsigned(out(k))); e >= 0; e = myLinks(unsigned(e)))
        {
            const int target = myLinks(unsigned(e + 1));
            if (!myVisited[size_t(target)])
            {
                myVisited[size_t(target)] = 1;
                out.append(target);
            }
        }
    // Only the marks set here are cleared, which leaves them all zero for the next call. The calls
    // share them, so one graph takes one call at a time.
    for (unsigned k = 0; k < out.entries(); ++k)
        myVisited[size_t(out(k))] = 0;
}
