#ifndef SPY_PROMPTS_H
#define SPY_PROMPTS_H

#include <string>

class SPY_App;

// The functions that ask a question on the bottom row and then act.
class SPY_Prompts
{
public:
    explicit SPY_Prompts(SPY_App &app);

    void unixCmd();
    void spyCmd();
    void jump();
    void makedirs();
    void setenv();
    void patternpick();
    void search();
    void next();
    void ignoretoggle();
    // Moves the cursor to the next entry after it matching the pattern.
    void searchFor(const char *pattern);

    const std::string &searchPattern() const { return myPattern; }

private:
    SPY_App &myApp;
    std::string myPattern;
    std::string myMakeDefault;
    bool myHaveMakeDefault;
};

#endif
