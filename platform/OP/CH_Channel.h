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
