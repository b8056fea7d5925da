/*
 * Orders bodies so that those which others run into come earlier, and groups bodies that run into
 * one another. The build step moves one body at a time to its predicted pose at the end of the
 * step, records an edge from each body it then hits, and puts it back. Two depth-first searches
 * over these edges find the strongly connected components, which become the levels in dependency
 * order. The edges last only until the levels are made. Shuffling afterwards changes the order
 * within a level, never the order of levels.
 */
#include "RBD_ContactGraph.h"

#include "RBD_Object.h"
#include "RBD_ObjectTree.h"
#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_ObjectArray.h"
#include "SIM_Random.h"
#include "UT_QuickSort.h"

#include <utility>
#include <vector>

RBD_ContactGraph::RBD_ContactGraph() : searchCounter(0) {}

RBD_ContactGraph::~RBD_ContactGraph()
{
    destroyGraph();
    for (unsigned i = 0; i < levels.entries(); ++i)
        delete levels(i);
}

// Adds the edge to both lists, since the forward search reads outEdges and the backward search
// inEdges. The two arrays grow together, so testing the length of one is enough: an edge from 2 to
// 5 needs 6 slots in each. New slots are nulled because null means a body without edges.
void
RBD_ContactGraph::addEdge(int from, int to)
{
    const unsigned need = (unsigned)(from > to ? from : to) + 1;
    if (inEdges.entries() < need)
    {
        const unsigned old = inEdges.entries();
        inEdges.entries(need);
        outEdges.entries(need);
        for (unsigned i = old; i < need; ++i)
            inEdges(i) = outEdges(i) = nullptr;
    }
    if (!outEdges(from))
        outEdges(from) = new UT_IntArray();
    outEdges(from)->append(to);
    if (!inEdges(to))
        inEdges(to) = new UT_IntArray();
    inEdges(to)->append(from);
}

void
RBD_ContactGraph::destroyGraph()
{
    for (unsigned i = 0; i < inEdges.entries(); ++i)
        delete inEdges(i);
    for (unsigned i = 0; i < outEdges.entries(); ++i)
        delete outEdges(i);
    // Emptying the arrays keeps a second call, such as the destructor's after a build, from
    // deleting the same lists again.
    inEdges.entries(0);
    outEdges.entries(0);
}

// Both searches keep their own stack of (record, next edge) so that a long
// chain of supports cannot exhaust the call stack; the visiting order is
// that of the plain recursion.
void
RBD_ContactGraph::forwardDepthFirstSearch(int index)
{
    std::vector<std::pair<int, unsigned>> &stack = searchStack;
    stack.clear();
    ++searchCounter;
    visited(index) = 1;
    stack.emplace_back(index, 0u);
    while (!stack.empty())
    {
        const int v = stack.back().first;
        const UT_IntArray *out = outEdges(v);
        // A reference into the stack, which emplace_back may reallocate. It is therefore advanced
        // before the push and not touched after it.
        unsigned &next = stack.back().second;
        bool descended = false;
        while (out && next < out->entries())
        {
            const int w = (*out)(next++);
            if (!visited(w))
            {
                ++searchCounter;
                visited(w) = 1;
                stack.emplace_back(w, 0u);
                descended = true;
                break;
            }
        }
        if (descended)
            continue;
        // Finishing ticks the same counter as discovery, so finish times are distinct. With the
        // single edge 0 to 1, body 1 finishes at 3 and body 0 at 4.
        ++searchCounter;
        finishTimes(v) = searchCounter;
        stack.pop_back();
    }
}

void
RBD_ContactGraph::backwardDepthFirstSearch(int index, UT_IntArray &component)
{
    std::vector<std::pair<int, unsigned>> &stack = searchStack;
    stack.clear();
    visited(index) = 1;
    component.append(index);
    stack.emplace_back(index, 0u);
    while (!stack.empty())
    {
        const int v = stack.back().first;
        const UT_IntArray *in = inEdges(v);
        unsigned &next = stack.back().second;
        bool descended = false;
        while (in && next < in->entries())
        {
            const int u = (*in)(next++);
            if (!visited(u))
            {
                visited(u) = 1;
                component.append(u);
                stack.emplace_back(u, 0u);
                descended = true;
                break;
            }
        }
        if (!descended)
            stack.pop_back();
    }
}

void
RBD_ContactGraph::findComponents(const UT_IntArray &take, UT_PtrArray<UT_IntArray *> &components)
{
    // Neither search looks at take, so edges must join only taken bodies with indices below n.
    const unsigned n = take.entries();
    if (inEdges.entries() < n)
    {
        const unsigned old = inEdges.entries();
        inEdges.entries(n);
        outEdges.entries(n);
        for (unsigned i = old; i < n; ++i)
            inEdges(i) = outEdges(i) = nullptr;
    }
    finishTimes.entries(n);
    visited.entries(n);
    for (unsigned i = 0; i < n; ++i)
    {
        visited(i) = 0;
        finishTimes(i) = 0;
    }
    searchCounter = 0;
    for (unsigned i = 0; i < n; ++i)
        if (take(i) && !visited(i))
            forwardDepthFirstSearch((int)i);

    // The second search shares the marks of the first and must start with none set.
    for (unsigned i = 0; i < n; ++i)
        visited(i) = 0;
    UT_QuickSort sorter;
    if (n)
        sorter.sort(reinterpret_cast<unsigned int *>(finishTimes.array()), n, 1, true);
    const UT_IntArray &perm = sorter.getIndex();
    // Latest finish first, which yields a component before those its edges lead to. For the edge 0
    // to 1, body 0 gives {0}, then body 1 gives {1}; with an edge back from 1 to 0 the first
    // search gathers {0, 1}.
    for (int k = (int)n - 1; k >= 0; --k)
    {
        const int v = perm((unsigned)k);
        if (!take((unsigned)v) || visited((unsigned)v))
            continue;
        // The caller takes ownership of each component.
        UT_IntArray *component = new UT_IntArray();
        backwardDepthFirstSearch(v, *component);
        components.append(component);
    }
}

void
RBD_ContactGraph::build(const UT_PtrArray<RBD_Object *> &list, const SIM_ObjectArray &objects,
                        const RBD_Solver *solver, const SIM_Time &t, const SIM_Time &dt)
{
    const unsigned n = list.entries();
    if (n == 0)
        return;
    inEdges.entries(n);
    outEdges.entries(n);
    for (unsigned i = 0; i < n; ++i)
        inEdges(i) = outEdges(i) = nullptr;

    // Filled before any body moves and indexed by position in list, so overlap results can be used
    // directly as graph indices.
    RBD_ObjectTree *tree = solver->createObjectTree();
    for (unsigned i = 0; i < n; ++i)
        if (!list(i)->isGlueChild)
            tree->appendObject(list(i), (int)i);

    const SIM_Time t1 = t + dt;
    UT_IntArray overlaps;
    for (unsigned i = 0; i < n; ++i)
    {
        RBD_Object *x = list(i);
        if (x->isGlueChild)
            continue;
        x->stashState();
        RBD_State *state = x->state;
        UT_Vector3 vel, angvel, pos;
        UT_Quaternion orient;
        state->getNewVelocity(x, t, dt, vel, angvel);
        // getNewPosition is given no velocity, so the state must hold the constrained one before
        // the pose is computed.
        state->changeVelocity(x, vel, angvel);
        state->constrainVelocity(*x->object, objects, t1, dt, vel, angvel, x);
        state->changeVelocity(x, vel, angvel);
        state->getNewPosition(*x->object, t, dt, pos, orient);
        state->changePosition(x, pos, orient);
        state->constrainPosition(*x->object, t1, dt, pos, orient, x);
        state->changePosition(x, pos, orient);

        tree->findOverlapIdx(x, overlaps);
        for (unsigned k = 0; k < overlaps.entries(); ++k)
        {
            const int j = overlaps(k);
            if (j == (int)i || list((unsigned)j)->isGlueChild)
                continue;
            // The edge runs from the body that was hit to the one that moved. If 1 advances into 0
            // but 0 not into 1, the levels are {0}, then {1}.
            if (solver->doObjectsCollide(x, list((unsigned)j), t, dt))
                addEdge(j, (int)i);
        }
        // Each body must be back at its starting state before the next is tried, as the tests pair
        // one moved body with unmoved others.
        x->restoreState();
    }
    delete tree;

    UT_IntArray take(n, n);
    for (unsigned i = 0; i < n; ++i)
        take(i) = list(i)->isGlueChild ? 0 : 1;
    UT_PtrArray<UT_IntArray *> components;
    findComponents(take, components);
    for (unsigned c = 0; c < components.entries(); ++c)
    {
        const UT_IntArray &comp = *components(c);
        UT_PtrArray<RBD_Object *> *level = new UT_PtrArray<RBD_Object *>();
        for (unsigned k = 0; k < comp.entries(); ++k)
            level->append(list((unsigned)comp(k)));
        levels.append(level);
        delete components(c);
    }
    destroyGraph();
}

void
RBD_ContactGraph::shuffle(SIM_Random *random)
{
    for (unsigned l = 0; l < levels.entries(); ++l)
    {
        UT_PtrArray<RBD_Object *> &level = *levels(l);
        const int n = (int)level.entries();
        for (int i = 0; i < n; ++i)
        {
            // Drawing from i upwards leaves the slots already settled alone.
            const int j = random->irange(i, n - 1);
            RBD_Object *tmp = level((unsigned)i);
            level((unsigned)i) = level((unsigned)j);
            level((unsigned)j) = tmp;
        }
    }
}
