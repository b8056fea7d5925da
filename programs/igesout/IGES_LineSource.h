#ifndef IGES_LINESOURCE_H
#define IGES_LINESOURCE_H

#include <cstdio>
#include <string>
#include <vector>

// The lines of one IGES file being read: the file itself and a stack of
// lines given back by a section reader (last in, first out).
class IGES_LineSource
{
public:
    IGES_LineSource() = default;
    ~IGES_LineSource();
    IGES_LineSource(const IGES_LineSource &) = delete;
    IGES_LineSource &operator=(const IGES_LineSource &) = delete;

    bool open(const char *path);
    // Reads from memory instead of a file (tests, fuzzing).
    void openText(const char *data, size_t len);
    void close();

    // The next line without its end-of-line characters; false at the end.
    bool getLine(std::string &line);
    void pushBack(const std::string &line)
    {
        myPushed.push_back(line);
        --myLineNumber;
    }
    // The number of the last line handed out (1 for the first line).
    int getLineNumber() const { return myLineNumber; }
    // Whether a line is left.
    bool atEnd();

private:
    bool readLine(std::string &line);

    FILE *myFile = nullptr;
    std::vector<char> myBuf;
    size_t myPos = 0, myEnd = 0;
    bool myEof = false;
    const char *myText = nullptr;
    size_t myTextLen = 0, myTextPos = 0;
    std::vector<std::string> myPushed;
    int myLineNumber = 0;
};

#endif
