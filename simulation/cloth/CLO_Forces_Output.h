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
    CLO_Forces_Output(CLO_MatrixPool &pool, int forceMask, int needDfdx, int needDfdv);
    ~CLO_Forces_Output();

    void clear();
    void calcNetForce(CLO_Vector &net) const;

    CLO_MatrixPool &pool;
    int forceMask;
    int needDfdx;
    int needDfdv;
    CLO_Vector forces[6];
    CLO_Vector frictionForce;
    CLO_Vector externalForce;
    CLO_Matrix *dfdx;
    CLO_Matrix *dfdv;

private:
    CLO_Forces_Output(const CLO_Forces_Output &) = delete;
    CLO_Forces_Output &operator=(const CLO_Forces_Output &) = delete;
};

#endif
