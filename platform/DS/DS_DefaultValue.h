#ifndef DS_DefaultValue_h
#define DS_DefaultValue_h

#include <string>

// One component of a parameter's default: a number or a text.
class DS_DefaultValue
{
public:
    explicit DS_DefaultValue(double value) : myValue(value), myIsText(false) {}
    explicit DS_DefaultValue(const char *text)
        : myValue(0), myText(text ? text : ""), myIsText(true) {}

    bool isText() const { return myIsText; }
    double getValue() const { return myValue; }
    const char *getText() const { return myText.c_str(); }

private:
    double myValue;
    std::string myText;
    bool myIsText;
};

#endif
