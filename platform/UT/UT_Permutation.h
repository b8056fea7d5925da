#ifndef UT_PERMUTATION_H
#define UT_PERMUTATION_H

#include <vector>

// Row permutation over an inclusive index range, as an LU decomposition
// leaves it: entry i is the original row that ended up at row i.
class UT_Permutation
{
public:
    UT_Permutation() = default;
    UT_Permutation(int nl, int nh) { init(nl, nh); }

    // Sets the range and makes the permutation the identity.
    void init(int nl, int nh)
    {
        int n = nh - nl + 1;
        if (n < 0)
            n = 0;
        myNL = nl;
        myNH = nl + n - 1;
        myData.resize((size_t)n);
        for (int i = 0; i < n; ++i)
            myData[(size_t)i] = nl + i;
    }

    int getNL() const { return myNL; }
    int getNH() const { return myNH; }
    int length() const { return myNH - myNL + 1; }

    int &operator()(int i) { return myData[(size_t)(i - myNL)]; }
    int operator()(int i) const { return myData[(size_t)(i - myNL)]; }

private:
    std::vector<int> myData;
    int myNL = 0;
    int myNH = -1;
};

#endif
