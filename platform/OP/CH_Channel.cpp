#include "CH_Channel.h"

#include <algorithm>

int
CH_Channel::insertKey(double time)
{
    auto it = std::lower_bound(myKeys.begin(), myKeys.end(), time,
                               [](const Key &k, double t) { return k.time < t; });
    if (it != myKeys.end() && it->time == time)
        return int(it - myKeys.begin());
    it = myKeys.insert(it, Key{time, myDefault});
    return int(it - myKeys.begin());
}

void
CH_Channel::setKeyValue(int index, double value)
{
    if (index >= 0 && index < int(myKeys.size()))
        myKeys[size_t(index)].value = value;
}
