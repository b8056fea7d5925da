#ifndef WIRE_VARIABLEMAPPINGHELPER_H
#define WIRE_VARIABLEMAPPINGHELPER_H

// Groups of variables: each starts in a set of its own (named by it); sets
// are merged, removed whole, and finally numbered in name order.

#include "UT_IntArray.h"

// Union of variables into groups, as the hard constraints join points.
class WIRE_VariableMappingHelper
{
public:
    // Starts over with variables 0 .. n-1, each in a set of its own.
    void init(int n);
    // Merges the sets of a and b; when one is removed, the other is removed too.
    void joinVariables(int a, int b);
    // Removes v's whole set (nothing when it is removed already).
    void removeVariable(int v);
    // mapping[v] = the number of v's set, counting on from count (left one
    // past the last number), or -1 for a removed variable.
    void getMapping(UT_IntArray &mapping, int &count) const;

    // The set of variable v, -1 once removed.
    int getSet(int v) const { return mySet(unsigned(v)); }

private:
    UT_IntArray mySet;
    // n heads, then nodes of (next, variable)
    UT_IntArray myNodes;
    UT_IntArray mySize;
};

#endif
