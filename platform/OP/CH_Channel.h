#ifndef CH_CHANNEL_H
#define CH_CHANNEL_H

// An animation channel: a name, a default value and keys (a time and a
// value each) in rising time.  A key inserted at a time that holds one
// already is that key.

#include <string>
#include <vector>

class CH_Channel
{
public:
    CH_Channel(const char *name, double defaultValue)
        : myName(name ? name : ""), myDefault(defaultValue)
    {
    }

    // A copy of other's name, default and keys.
    CH_Channel(const CH_Channel &other) = default;
    CH_Channel &operator=(const CH_Channel &) = delete;

    const std::string &getName() const { return myName; }
    double getDefaultValue() const { return myDefault; }

    // Removes every key.
    void clear() { myKeys.clear(); }
    // The index of the key at time (made when missing).
    int insertKey(double time);
    // Both sides of the key take the value.
    void setKeyValue(int index, double value);
    int getNumKeys() const { return int(myKeys.size()); }
    double getKeyTime(int index) const { return myKeys[size_t(index)].time; }
    double getKeyValue(int index) const { return myKeys[size_t(index)].value; }
    // Keys outside the channel's keys answer: time 0, value the default.
    static double getKeyTime(const CH_Channel *channel, int index);
    // Moves the key (its value goes with it) and keeps the keys in time
    // order; a key already at that time is replaced.  The key's new index.
    int moveKey(int index, double time);
    // The index of the key within tolerance of time, else -1.
    int findKey(double time, double tolerance) const;
    // The first key's time and the time from it to the last key (0 and 0
    // without keys).
    double getStart() const;
    double getLength() const;
    // Exchanges keys and default value with other; the names stay.
    void swapContents(CH_Channel &other);

private:
    struct Key
    {
        double time;
        double value;
    };
    std::vector<Key> myKeys;
    std::string myName;
    double myDefault;
};

#endif
