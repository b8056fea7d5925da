#ifndef RBD_CONTACTGRAPH_H
#define RBD_CONTACTGRAPH_H

// Orders the free records of one substep into levels: an edge runs from j
// to i when i, moved as it would move over the substep, overlaps j (j
// supports i).  The levels are the strongly connected components of that
// graph in topological order, so level 0 holds what nothing supports.

#include "SIM_Time.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"

#include <utility>
#include <vector>

class RBD_Object;
class RBD_Solver;
class SIM_ObjectArray;
class SIM_Random;

class RBD_ContactGraph
{
public:
    // An empty graph without levels.
    RBD_ContactGraph();
    // Frees the levels and the edge lists.
    ~RBD_ContactGraph();

    // Not copyable: it owns its levels.
    RBD_ContactGraph(const RBD_ContactGraph &) = delete;
    // Not assignable either.
    RBD_ContactGraph &operator=(const RBD_ContactGraph &) = delete;

    // Builds the levels of the records of list, testing each pair with the solver's
    // doObjectsCollide at t over dt (s); nothing for an empty list.
    void build(const UT_PtrArray<RBD_Object *> &list, const SIM_ObjectArray &objects,
               const RBD_Solver *solver, const SIM_Time &t, const SIM_Time &dt);

    // The number of levels.
    int getNumLevels() const { return (int)levels.entries(); }
    // The number of records of a level.
    int getNumObjects(int level) const { return (int)levels(level)->entries(); }
    // Record i of a level.
    RBD_Object *getObject(int level, int i) const { return (*levels(level))(i); }

    // Puts the records of each level in a random order drawn from random.
    void shuffle(SIM_Random *random);

    // Adds the edge from from to to, growing the edge lists as needed.
    void addEdge(int from, int to);
    // The components of the graph over n records in topological order, each
    // in the order the backward search reached it; records whose entry in
    // take is 0 stand in none.  The edge lists are kept.
    void findComponents(const UT_IntArray &take, UT_PtrArray<UT_IntArray *> &components);
    // The depth-first searches along and against the edges, from index (the second collects what it
    // reaches into component).
    void forwardDepthFirstSearch(int index);
    // The search against the edges from index, collecting what it reaches into component.
    void backwardDepthFirstSearch(int index, UT_IntArray &component);
    // Frees the levels and the edge lists.
    void destroyGraph();

private:
    UT_PtrArray<UT_IntArray *> inEdges;
    UT_PtrArray<UT_IntArray *> outEdges;
    UT_IntArray visited;
    UT_IntArray finishTimes;
    int searchCounter;
    // The searches' stack of (record, next edge), kept between searches.
    std::vector<std::pair<int, unsigned>> searchStack;
    UT_PtrArray<UT_PtrArray<RBD_Object *> *> levels;
};

#endif
