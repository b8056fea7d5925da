#ifndef CMD_ARGS_H
#define CMD_ARGS_H

// The words of one command line as the command manager hands them to a
// handler: word 0 is the command name, the count includes it.

#include <string>
#include <vector>

class CMD_Args
{
public:
    CMD_Args() = default;
    explicit CMD_Args(std::vector<std::string> words) : myWords(std::move(words)) {}

    int argc() const { return int(myWords.size()); }
    // Word i; "" past the last word, so handlers never see a null word.
    const char *operator()(int i) const
    {
        return (i >= 0 && i < argc()) ? myWords[size_t(i)].c_str() : "";
    }
    const char *argv(int i) const { return (*this)(i); }

private:
    std::vector<std::string> myWords;
};

#endif
