/*
 * Each set() records a variable's state before changing it, and the destructor replays the
 * records.
 */
#ifndef UT_ENVGUARD_H
#define UT_ENVGUARD_H

// Test helper: environment variables set for one test and restored
// afterwards.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class EnvGuard
{
public:
    ~EnvGuard()
    {
        // Newest first, so a variable set twice ends at its oldest state, not at the value from
        // the first set().
        for (auto it = mySaved.rbegin(); it != mySaved.rend(); ++it)
        {
            if (it->second.first)
                ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    // value null unsets the variable.
    void set(const char *name, const char *value)
    {
        const char *old = ::getenv(name);
        mySaved.push_back({name, {old != nullptr, old ? old : ""}});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    // Name, whether it existed, and its old value; the flag tells unset from empty.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mySaved;
};

#endif
