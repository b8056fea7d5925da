#ifndef WIREVARIABLEMAP_H
#define WIREVARIABLEMAP_H

// The equation variable of every point of every wire object of a solve
// block: one list per object, entry p the variable of point p or -1.

#include "UT_IntArray.h"
#include "UT_RefArray.h"

class wireVariableMap
{
public:
    // Empties the map.
    void clear() { myMap.entries(0); }
    // Adds the next object, without points.
    void addObject() { myMap.append(UT_IntArray()); }
    // Appends the variable (-1: none) of the object's next point.
    void addPoint(int object, int variable) { myMap(unsigned(object)).append(variable); }
    // The variable of the object's point, or -1.
    int getVariable(int object, int point) const
    {
        return myMap(unsigned(object))(unsigned(point));
    }
    // The number of objects and of one object's points.
    int getNumObjects() const { return (int)myMap.entries(); }
    int getNumPoints(int object) const { return (int)myMap(unsigned(object)).entries(); }

private:
    UT_RefArray<UT_IntArray> myMap;
};

#endif
