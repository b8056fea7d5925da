#ifndef UT_MEMFUNHANDLER2_H
#define UT_MEMFUNHANDLER2_H

// A two-argument member function bound to its object: calling the handler
// with (a1, a2) calls (object->*method)(a1, a2). The handler for a const
// method is UT_MemFunHandler2<const T, ...>. It holds two pointers and is
// cheap to copy; the object must outlive it.
template <typename T, typename R, typename A1, typename A2>
class UT_MemFunHandler2
{
public:
    typedef R (T::*Method)(A1, A2);

    UT_MemFunHandler2(T *object, Method method) : myObject(object), myMethod(method) {}

    R operator()(A1 a1, A2 a2) const { return (myObject->*myMethod)(a1, a2); }

private:
    T *myObject;
    Method myMethod;
};

template <typename T, typename R, typename A1, typename A2>
class UT_MemFunHandler2<const T, R, A1, A2>
{
public:
    typedef R (T::*Method)(A1, A2) const;

    UT_MemFunHandler2(const T *object, Method method) : myObject(object), myMethod(method) {}

    R operator()(A1 a1, A2 a2) const { return (myObject->*myMethod)(a1, a2); }

private:
    const T *myObject;
    Method myMethod;
};

template <typename T, typename R, typename A1, typename A2>
UT_MemFunHandler2(T *, R (T::*)(A1, A2)) -> UT_MemFunHandler2<T, R, A1, A2>;
template <typename T, typename R, typename A1, typename A2>
UT_MemFunHandler2(const T *, R (T::*)(A1, A2) const) -> UT_MemFunHandler2<const T, R, A1, A2>;
template <typename T, typename R, typename A1, typename A2>
UT_MemFunHandler2(T *, R (T::*)(A1, A2) const) -> UT_MemFunHandler2<const T, R, A1, A2>;

#endif
