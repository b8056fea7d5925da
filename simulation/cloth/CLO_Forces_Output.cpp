/*
 * Allocates, clears and sums the force vectors of one evaluation and keeps up to two pooled
 * matrices from construction to destruction, so the pool must outlive the object.
 */
#include "CLO_Forces_Output.h"

#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_MatrixPool.h"

CLO_Forces_Output::CLO_Forces_Output(CLO_MatrixPool &p, int mask, int dx, int dv)
    : pool(p), forceMask(mask), needDfdx(dx), needDfdv(dv), dfdx(nullptr), dfdv(nullptr)
{
    // Without a pattern the vectors get no entries.
    const unsigned n = p.getPattern() ? (unsigned)p.getPattern()->getNumRows() : 0u;
    for (int k = 0; k < 6; ++k)
        if (mask & (1 << k))
            forces[k].entries(n);
    frictionForce.entries(n);
    externalForce.entries(n);
    if (needDfdx)
        dfdx = pool.request();
    if (needDfdv)
        dfdv = pool.request();
}

CLO_Forces_Output::~CLO_Forces_Output()
{
    if (dfdx)
        pool.release(dfdx);
    if (dfdv)
        pool.release(dfdv);
}

void
CLO_Forces_Output::clear()
{
    for (CLO_Vector &f : forces)
        f.zero();
    frictionForce.zero();
    externalForce.zero();
    if (dfdx)
        dfdx->zero();
    if (dfdv)
        dfdv->zero();
}

void
CLO_Forces_Output::calcNetForce(CLO_Vector &net) const
{
    net = externalForce;
    net += frictionForce;
    // Kinds outside the mask were never sized in the constructor, so the sum has to skip them.
    for (int k = 0; k < 6; ++k)
        if (forceMask & (1 << k))
            net += forces[k];
}
