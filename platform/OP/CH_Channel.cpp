/*
 * Edits a key array held sorted by time, which insertKey's binary search and the start and length
 * depend on; indices are positions that shift as keys come and go.
 */
#include "CH_Channel.h"

#include <algorithm>
#include <cmath>

int
CH_Channel::insertKey(double time)
{
    auto it = std::lower_bound(myKeys.begin(), myKeys.end(), time,
                               [](const Key &k, double t) { return k.time < t; });
    if (it != myKeys.end() && it->time == time)
        return int(it - myKeys.begin());
    // A new key starts at the channel's default, not at a value between its neighbours.
    it = myKeys.insert(it, Key{time, myDefault});
    return int(it - myKeys.begin());
}

void
CH_Channel::setKeyValue(int index, double value)
{
    if (index >= 0 && index < int(myKeys.size()))
        myKeys[size_t(index)].value = value;
}

double
CH_Channel::getKeyTime(const CH_Channel *channel, int index)
{
    if (!channel || index < 0 || index >= channel->getNumKeys())
        return 0;
    return channel->getKeyTime(index);
}

int
CH_Channel::moveKey(int index, double time)
{
    if (index < 0 || index >= int(myKeys.size()))
        return -1;
    const double value = myKeys[size_t(index)].value;
    myKeys.erase(myKeys.begin() + index);
    // With keys at 0, 5 and 9, moving index 1 to 9 finds the old key there, overwrites its value
    // and answers 1.
    const int at = insertKey(time);
    myKeys[size_t(at)].value = value;
    return at;
}

int
CH_Channel::findKey(double time, double tolerance) const
{
    // The earliest key within tolerance wins, even when a later one is nearer.
    for (size_t i = 0; i < myKeys.size(); ++i)
        if (std::fabs(myKeys[i].time - time) <= tolerance)
            return int(i);
    return -1;
}

double
CH_Channel::getStart() const
{
    return myKeys.empty() ? 0.0 : myKeys.front().time;
}

double
CH_Channel::getLength() const
{
    return myKeys.empty() ? 0.0 : myKeys.back().time - myKeys.front().time;
}

void
CH_Channel::swapContents(CH_Channel &other)
{
    myKeys.swap(other.myKeys);
    std::swap(myDefault, other.myDefault);
}
