#ifndef SIM_FIELDBOUNDARY_H
#define SIM_FIELDBOUNDARY_H

// Rule for the two outer layers of a field along one axis.
enum SIM_FieldBoundary
{
    SIM_BOUNDARY_NONE = 0,     // left alone
    SIM_BOUNDARY_SAME = 1,     // copy of the neighbouring layer
    SIM_BOUNDARY_CONSTANT = 2, // the axis's fixed value
    SIM_BOUNDARY_NEGATE = 3    // the negated neighbouring layer
};

#endif
