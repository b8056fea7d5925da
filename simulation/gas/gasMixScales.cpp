/*
 * Reads three add and multiplier pairs from the solver's options, then adjusts each for the time
 * step by its own bit flags.
 */
#include "gasMixScales.h"

#include "GAS_SubSolver.h"
#include "SIM_Options.h"

gasMixScales
gasReadMixScales(const GAS_SubSolver &solver, float dt)
{
    const SIM_Options &o = solver.getOptions();
    gasMixScales s;
    s.dstadd = (float)o.getOptionF("dstpreadd");
    s.dstmul = (float)o.getOptionF("dstpremul");
    s.srcadd = (float)o.getOptionF("srcpreadd");
    s.srcmul = (float)o.getOptionF("srcpremul");
    s.postadd = (float)o.getOptionF("postadd");
    s.postmul = (float)o.getOptionF("postmul");
    auto scale = [&](const char *key, float &add, float &mul) {
        // Value 1 scales only the add, 2 only the multiplier, 3 both and 0 neither; with 1, an add
        // of 2 at dt 0.5 becomes 1.
        const int64 bits = o.getOptionI(key);
        if (bits & 1)
            add *= dt;
        if (bits & 2)
            mul = solver.applyTimeScalePow(mul, dt);
    };
    scale("dsttimescale", s.dstadd, s.dstmul);
    scale("srctimescale", s.srcadd, s.srcmul);
    scale("posttimescale", s.postadd, s.postmul);
    return s;
}
