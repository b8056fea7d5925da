#ifndef WIREVARIABLEMAP_H
#define WIREVARIABLEMAP_H

// The equation variable of every point of every wire object of a solve
// block: one list per object, entry p the variable of point p or -1.

#include "UT_IntArray.h"
#include "UT_RefArray.h"

class wireVariableMap
{
public:
    void clear() { myMap.entries(0); }
    void addObject() { myMap.append(UT_IntArray()); }
    void addPoint(int object, int variable) { myMap(unsigned(object)).append(variable); }
    int getVariable(int object, int point) const
    {
        return myMap(unsigned(object))(unsigned(point));
    }
    int getNumObjects() const { return (int)myMap.entries(); }
    int getNumPoints(int object) const { return (int)myMap(unsigned(object)).entries(); }

private:
    UT_RefArray<UT_IntArray> myMap;
};

#endif
