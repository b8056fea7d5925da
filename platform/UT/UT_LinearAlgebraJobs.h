#ifndef UT_LINEARALGEBRAJOBS_H
#define UT_LINEARALGEBRAJOBS_H

// Private to the linear-algebra sources: helpers of the job bodies (the
// *Partial operations).

#include "UT_JobInfo.h"
#include "SYS_Types.h"

#include <utility>

namespace UT_LinearAlgebraJobs {

// The job's contiguous share [start, end) of n items, whatever integer type
// the job description counts in.
template <typename Info, typename I>
auto
shareAs(const Info &info, int n, int &start, int &end, I *)
    -> decltype(const_cast<Info &>(info).divideWork(I(n), std::declval<I &>(),
                                                    std::declval<I &>()),
                void())
{
    I s = 0, e = 0;
    const_cast<Info &>(info).divideWork(I(n), s, e);
    start = (int)s;
    end = (int)e;
}

template <typename Info>
auto
share(const Info &info, int n, int &start, int &end, int)
    -> decltype(shareAs(info, n, start, end, (int *)nullptr), void())
{
    shareAs(info, n, start, end, (int *)nullptr);
}

template <typename Info>
auto
share(const Info &info, int n, int &start, int &end, long)
    -> decltype(shareAs(info, n, start, end, (int64 *)nullptr), void())
{
    shareAs(info, n, start, end, (int64 *)nullptr);
}

template <typename Info>
void
share(const Info &info, int n, int &start, int &end, ...)
{
    shareAs(info, n, start, end, (unsigned *)nullptr);
}

template <typename Info>
inline void
jobShare(const Info &info, int n, int &start, int &end)
{
    share(info, n, start, end, 0);
}

} // namespace UT_LinearAlgebraJobs

#endif
