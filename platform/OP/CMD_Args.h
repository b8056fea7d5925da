#ifndef CMD_ARGS_H
#define CMD_ARGS_H

// The words of one command line as the command manager hands them to a
// handler: word 0 is the command name, the count includes it.  Options
// of the command's option string ("ab:c::": a flag, one value, two
// values) are taken out of the words; found and argp answer them.  out
// and err are where the command prints.

#include <iosfwd>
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

    // Whether the option letter was given, and its value i ("" when it
    // has none).
    bool found(int letter) const;
    const char *argp(int letter, int i = 0) const;
    void setOption(int letter, std::vector<std::string> values);
    void setWords(std::vector<std::string> words) { myWords = std::move(words); }

    std::ostream &out() const;
    std::ostream &err() const;
    void setStreams(std::ostream *out, std::ostream *err)
    {
        myOut = out;
        myErr = err;
    }

private:
    struct Option
    {
        int myLetter;
        std::vector<std::string> myValues;
    };
    std::vector<std::string> myWords;
    std::vector<Option> myOptions;
    std::ostream *myOut = nullptr;
    std::ostream *myErr = nullptr;
};

#endif
