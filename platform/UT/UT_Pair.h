/*
 * Holds two values of independent types and orders them through nothing but their own == and <, so
 * it suits sorted containers.
 */
#ifndef UT_PAIR_H
#define UT_PAIR_H

// A small ordered pair; compares by the first member, then the second.
template <typename T1, typename T2>
class UT_Pair
{
public:
    UT_Pair() : myFirst(), mySecond() {}
    UT_Pair(const T1 &a, const T2 &b) : myFirst(a), mySecond(b) {}

    T1 myFirst;
    T2 mySecond;

    friend bool operator==(const UT_Pair &a, const UT_Pair &b)
    {
        return a.myFirst == b.myFirst && a.mySecond == b.mySecond;
    }
    friend bool operator!=(const UT_Pair &a, const UT_Pair &b) { return !(a == b); }
    friend bool operator<(const UT_Pair &a, const UT_Pair &b)
    {
        // Equal first members are detected with < alone: (2, 3) < (2, 5) falls through to 3 < 5.
        return a.myFirst < b.myFirst || (!(b.myFirst < a.myFirst) && a.mySecond < b.mySecond);
    }
};

#endif
