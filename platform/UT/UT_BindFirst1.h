#ifndef UT_BINDFIRST1_H
#define UT_BINDFIRST1_H

#include <utility>

// Binds the first argument of a two-argument functor, giving a functor of
// the second argument alone: UT_BindFirst1(f, a1)(a2) calls f(a1, a2).
// Both the functor and the argument are stored by value; an argument pack
// meant to refer to the caller's objects should therefore be a tuple of
// references (std::tie, std::forward_as_tuple or an explicit tuple type).
// Calls are const, so one binder may serve several threads at once.
template <typename F, typename A1>
class UT_BindFirst1
{
public:
    UT_BindFirst1(const F &functor, const A1 &first) : myFunctor(functor), myFirst(first) {}

    template <typename A2>
    auto operator()(A2 &&second) const
        -> decltype(std::declval<const F &>()(std::declval<const A1 &>(), std::forward<A2>(second)))
    {
        return myFunctor(myFirst, std::forward<A2>(second));
    }

private:
    F myFunctor;
    A1 myFirst;
};

#endif
