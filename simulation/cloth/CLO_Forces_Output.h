#ifndef CLO_FORCES_OUTPUT_H
#define CLO_FORCES_OUTPUT_H

// The result of one force evaluation of a cloth solve: one force vector per
// internal kind (0 stretch, 1 shear, 2 bend, 3 stretch damping, 4 shear
// damping, 5 bend damping), friction and external forces, and the two
// Jacobians borrowed from the pool.

#include "CLO_Vector.h"

class CLO_Matrix;
class CLO_MatrixPool;

class CLO_Forces_Output
{
public:
    // Room for one evaluation over the pool's point count: the kinds in forceMask (bit k: kind
    // k), and each Jacobian borrowed from the pool when asked for (returned when destroyed).
    CLO_Forces_Output(CLO_MatrixPool &pool, int forceMask, int needDfdx, int needDfdv);
    ~CLO_Forces_Output();

    // Sets every force (N) and both Jacobians to zero.
    void clear();
    // The net force per point (N): external and friction forces and the kinds in the mask.
    void calcNetForce(CLO_Vector &net) const;

    // The pool the Jacobians come from, the kinds evaluated, and whether the two Jacobians are
    // wanted.
    CLO_MatrixPool &pool;
    int forceMask;
    int needDfdx;
    int needDfdv;
    // Per kind and point: the force (N).
    CLO_Vector forces[6];
    // Per point: the friction (N) and external force (N).
    CLO_Vector frictionForce;
    CLO_Vector externalForce;
    // The force's derivatives by position (N/m) and by velocity (N s/m); null when not wanted.
    CLO_Matrix *dfdx;
    CLO_Matrix *dfdv;

private:
    CLO_Forces_Output(const CLO_Forces_Output &) = delete;
    CLO_Forces_Output &operator=(const CLO_Forces_Output &) = delete;
};

#endif
