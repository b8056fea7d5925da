#ifndef UT_LINEARALGEBRAJOBS_H
#define UT_LINEARALGEBRAJOBS_H

// Private to the linear-algebra sources: the job bodies (the *Partial
// operations) need the threaded runner's job description, and are built only
// once it is there.

#if __has_include("UT_JobInfo.h")
#include "UT_JobInfo.h"
#define UT_LINALG_HAVE_JOBS 1
#elif __has_include("UT_ThreadedAlgorithm.h")
#include "UT_ThreadedAlgorithm.h"
#define UT_LINALG_HAVE_JOBS 1
#else
#define UT_LINALG_HAVE_JOBS 0
#endif

#if UT_LINALG_HAVE_JOBS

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

#endif
