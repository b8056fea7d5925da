#ifndef GASMIXSCALES_H
#define GASMIXSCALES_H

// The pre- and post-mix scales of the calculation operators ("dstpreadd",
// "dstpremul", "srcpreadd", "srcpremul", "postadd", "postmul"), each pair
// scaled over dt as its time-scale option says.

class GAS_SubSolver;

struct gasMixScales
{
    // The adds and multipliers before the mix (destination, source) and after it.
    float dstadd, dstmul, srcadd, srcmul, postadd, postmul;
};

// The solver's six scales for a step of dt (s).
gasMixScales gasReadMixScales(const GAS_SubSolver &solver, float dt);

#endif
