#ifndef CLO_VECTOR_H
#define CLO_VECTOR_H

// One 3-vector per simulated point.  Operations on two vectors walk this
// vector's entries; the other must be at least as long.

#include "UT_Vector3Array.h"

#include <iosfwd>

class CLO_Vector : public UT_Vector3Array
{
public:
    // One 3-vector per point (positions, velocities, forces), empty or of n entries (unset).
    CLO_Vector() {}
    explicit CLO_Vector(unsigned n) { entries(n); }
    ~CLO_Vector() override;

    // Sets every entry to zero.
    void zero();
    // Element-wise scaling, sum and difference (the vectors must have equal lengths).
    CLO_Vector &operator*=(float s);
    CLO_Vector &operator+=(const CLO_Vector &w);
    CLO_Vector &operator-=(const CLO_Vector &w);
    // this += s w
    void addScaledVec(float s, const CLO_Vector &w);
    // this = -this.
    void neg();
    // this = w - this
    void negPlus(const CLO_Vector &w);
    // Summed in extended precision.
    double norm2() const;
    double dot(const CLO_Vector &w) const;
};

// Prints the entries, one a line, for debugging.
std::ostream &operator<<(std::ostream &os, const CLO_Vector &v);

#endif
