#ifndef WIREGRAPH_H
#define WIREGRAPH_H

// The variables of a wire equation linked by the segments that carry
// them: the linear and angular variables of a segment's two ends form a
// ring, and a point without variables cuts the chain.

#include "UT_IntArray.h"
#include "UT_PtrArray.h"

#include <vector>

class WIRE_LiveDetail;
class wireVariableMap;

class wireGraph
{
public:
    // The graph of the nodes variables of a block, linked by the segments of the details.
    wireGraph(const UT_PtrArray<const WIRE_LiveDetail *> &details, int nodes,
              const wireVariableMap &linearMap, const wireVariableMap &angularMap);
    // Frees the edge lists.
    ~wireGraph();

    // The nodes reachable from start, start first, breadth first.
    void getConnected(UT_IntArray &out, int start) const;

private:
    void addEdge(int from, int to);

    mutable std::vector<char> myVisited;
    // heads of the nodes' edge lists, then (next, target) records
    UT_IntArray myLinks;
};

#endif
