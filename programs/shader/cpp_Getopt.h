#ifndef CPP_GETOPT_H
#define CPP_GETOPT_H

// A classic getopt over an argument vector: clustered letters, values
// after the letter or in the next word, "--" and non-options end the scan.
// Messages for unknown letters and missing values go to descriptor 2 while
// myErr is non-zero.

class cpp_Getopt
{
public:
    cpp_Getopt() : myInd(1), myArg(nullptr), myErr(1), myOpt(0), myPos(1) {}

    // The next letter, '?' on an error, -1 at the end of the options.
    int next(int argc, char *const *argv, const char *options);

    int myInd;
    const char *myArg;
    int myErr;
    int myOpt;

private:
    void complain(const char *prog, const char *what, int letter) const;

    int myPos;
};

#endif
