#ifndef DS_SelectorBinding_h
#define DS_SelectorBinding_h

#include <string>

// A binding of a parameter to a viewport selector (six texts, four
// numbers) or, with the numbers unused, to a handle (five texts). The
// record owns copies of its texts.
class DS_SelectorBinding
{
public:
    DS_SelectorBinding(const char *const texts[6], const int numbers[4]);

    const char *getText(int i) const;
    int getNumber(int i) const;

private:
    std::string myTexts[6];
    int myNumbers[4];
};

#endif
