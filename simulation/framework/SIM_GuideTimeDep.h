#ifndef SIM_GUIDETIMEDEP_H
#define SIM_GUIDETIMEDEP_H

#include "GU_DetailHandle.h"
#include "SIM_Guide.h"

#include <cmath>

// A per-object or shared guide that drops its cache whenever it is asked
// for another time (more than 1e-5 s away).
template <typename BASE>
class SIM_GuideTimeDep : public BASE
{
public:
    // Built with the base guide's arguments.
    template <typename... ARGS>
    explicit SIM_GuideTimeDep(ARGS... args) : BASE(args...), myTime(0.0)
    {
    }

protected:
    // The base's geometry at t (s), its cache emptied first when t is another time.
    GU_DetailHandle getGuideGeometrySubclass(const SIM_RootData &root, UT_DMatrix4 &xform,
                                             const SIM_Time &t) override
    {
        if ((fpreal32)std::abs(t - myTime) > 1e-5f)
        {
            this->clear();
            myTime = t;
        }
        return BASE::getGuideGeometrySubclass(root, xform, t);
    }

private:
    SIM_Time myTime;
};

#endif
