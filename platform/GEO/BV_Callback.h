#ifndef BV_CALLBACK_H
#define BV_CALLBACK_H

// Told of every pair of overlapping leaves found by a tree intersection.
class BV_Callback
{
public:
    virtual ~BV_Callback();
    // leaf0 is a leaf id of the other tree, leaf1 one of the tree the
    // intersection was called on.  A non-zero answer stops the search.
    virtual int callback(int leaf0, int leaf1) = 0;
};

#endif
