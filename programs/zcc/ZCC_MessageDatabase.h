#ifndef ZCC_MessageDatabase_h
#define ZCC_MessageDatabase_h

#include <map>
#include <string>

// The message texts by code, read from the file "error/ZCC". A line
// holding, after leading blanks, a decimal code, one separator character
// and the text gives the code's text (trailing blanks dropped); several
// lines of one code are joined with one blank; other lines are comments.
class ZCC_MessageDatabase
{
public:
    // The file "error/ZCC" along the general path, else in the compiler's
    // built-in data directory; empty when none is found.
    static std::string findFile();

    bool load(const char *path);
    void parse(const char *text);
    const char *find(int code) const;

private:
    void addLine(const char *line);

    std::map<int, std::string> myTexts;
};

#endif
