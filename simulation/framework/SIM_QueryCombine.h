#ifndef SIM_QUERYCOMBINE_H
#define SIM_QUERYCOMBINE_H

#include "SIM_Query.h"

// Two queries as one; owns both.
class SIM_QueryCombine : public SIM_Query
{
public:
    SIM_QueryCombine(SIM_Query *first, SIM_Query *second);
    ~SIM_QueryCombine() override;

    const SIM_Query *getFirst() const { return myFirst; }
    const SIM_Query *getSecond() const { return mySecond; }

protected:
    bool deleteIfDataModifiedSubclass() const override;

private:
    SIM_Query *myFirst;
    SIM_Query *mySecond;
};

#endif
