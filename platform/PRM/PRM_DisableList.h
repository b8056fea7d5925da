#ifndef PRM_DISABLELIST_H
#define PRM_DISABLELIST_H

// When a parameter is disabled in its dialog: rule text such as
// "{ showguide 0 }" (disabled while showguide is 0); borrowed, not copied.

class PRM_DisableList
{
public:
    constexpr explicit PRM_DisableList(const char *rules = nullptr) : myRules(rules) {}

    constexpr const char *getRules() const { return myRules; }

private:
    const char *myRules;
};

#endif
