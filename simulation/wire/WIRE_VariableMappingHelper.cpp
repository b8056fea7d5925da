/*
 * Keeps groups of variables as linked lists packed into one integer array, beside each variable's
 * set name and each set's size. Joins and removals move or unlink list nodes and relabel the
 * variables they carry, so a set lookup is one array read. init must run before the other calls,
 * and getMapping is read once the joins and removals are done.
 */
#include "WIRE_VariableMappingHelper.h"

void
WIRE_VariableMappingHelper::init(int n)
{
    mySet.entries(0);
    myNodes.entries(0);
    mySize.entries(0);
    for (int v = 0; v < n; ++v)
        myNodes.append(-1);
    for (int v = 0; v < n; ++v)
    {
        mySet.append(v);
        const int node = (int)myNodes.entries();
        // The head is still -1 here, so the node ends its list; v's node lies at n + 2v, its
        // variable one further on.
        myNodes.append(myNodes(unsigned(v)));
        myNodes.append(v);
        myNodes(unsigned(v)) = node;
        mySize.append(1);
    }
}

void
WIRE_VariableMappingHelper::joinVariables(int a, int b)
{
    const int sa = mySet(unsigned(a)), sb = mySet(unsigned(b));
    if (sa == sb)
        return;
    if (sa < 0)
    {
        removeVariable(b);
        return;
    }
    if (sb < 0)
    {
        removeVariable(a);
        return;
    }
    // The smaller set moves, as each moved variable is relabelled; on a tie a's set moves into
    // b's.
    int source = sa, target = sb;
    if (mySize(unsigned(sb)) < mySize(unsigned(sa)))
    {
        source = sb;
        target = sa;
    }
    while (myNodes(unsigned(source)) >= 0)
    {
        const int node = myNodes(unsigned(source));
        myNodes(unsigned(source)) = myNodes(unsigned(node));
        myNodes(unsigned(node)) = myNodes(unsigned(target));
        myNodes(unsigned(target)) = node;
        mySet(unsigned(myNodes(unsigned(node + 1)))) = target;
    }
    mySize(unsigned(target)) += mySize(unsigned(source));
    mySize(unsigned(source)) = 0;
}

void
WIRE_VariableMappingHelper::removeVariable(int v)
{
    const int s = mySet(unsigned(v));
    if (s < 0)
        return;
    while (myNodes(unsigned(s)) >= 0)
    {
        const int node = myNodes(unsigned(s));
        myNodes(unsigned(s)) = myNodes(unsigned(node));
        mySet(unsigned(myNodes(unsigned(node + 1)))) = -1;
    }
    mySize(unsigned(s)) = 0;
}

void
WIRE_VariableMappingHelper::getMapping(UT_IntArray &mapping, int &count) const
{
    mapping.entries(0);
    const int n = (int)mySet.entries();
    if (n == 0)
        return;
    for (int v = 0; v < n; ++v)
        mapping.append(-1);
    // With n = 4, count = 0 and 0 joined to 1, set 0 is empty and skipped, giving mapping 0, 0, 1,
    // 2 and count 3.
    for (int s = 0; s < n; ++s)
    {
        if (myNodes(unsigned(s)) < 0)
            continue;
        for (int node = myNodes(unsigned(s)); node >= 0; node = myNodes(unsigned(node)))
            mapping(unsigned(myNodes(unsigned(node + 1)))) = count;
        ++count;
    }
}
