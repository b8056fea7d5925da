#ifndef CPP_MANAGER_H
#define CPP_MANAGER_H

// A line-oriented C-style preprocessor.  The owner opens a main source,
// sets options in command-line form and pulls the result with getLine;
// includes, conditionals and macros are resolved inside, and line markers
// ("# %d \"%s\"") and message lines ("# error cpp error: ...") travel in
// the same stream of lines.
//
//   CPP_Manager cpp(0, nullptr);
//   cpp.setOptions(argc, argv);
//   cpp.open("scene.ifd", 0);
//   UT_String line;
//   while (cpp.getLine(line)) emit(line);
//
// Subclasses replace newStream() alone to read other kinds of source.

#include "UT_PtrArray.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cstdio>

class CPP_File;
class CPP_Stream;
class UT_IStream;
class UT_PathSearch;
class UT_StringArray;
class UT_SymbolTable;
class cpp_Macro;

class CPP_Manager
{
public:
    enum
    {
        FLAG_STRIP_COMMENTS = 0x01,
        FLAG_LINE_MARKERS = 0x02,
        FLAG_IN_COMMENT = 0x04,
        FLAG_HASH_COMMENTS = 0x08,
        FLAG_OLD_INCLUDES = 0x10,
        FLAG_EXPAND_INCLUDE_VARS = 0x20,
        FLAG_KEEP_COMMENTS = 0x40,
        FLAG_FATAL = 0x1000
    };

    // Guards against runaway input.  Past either include bound an include
    // fails with "Unable to include"; past an expansion bound the line fails
    // with "Macro expansion too large" (fatal, as every expansion error).
    enum
    {
        MAX_INCLUDE_DEPTH = 64,          // files open at once
        MAX_INCLUDES = 65536,            // includes opened until close()
        MAX_EXPANSION_DEPTH = 1024,      // nesting used for -r 0 or more
        DEFAULT_EXPANSION_OUTPUT = 1 << 24, // bytes of one expanded line
        DEFAULT_EXPANSION_CALLS = 1 << 20   // macro uses in one line
    };

    CPP_Manager(int knownPath, const char *subdirectory);
    virtual ~CPP_Manager();

    CPP_Manager(const CPP_Manager &) = delete;
    CPP_Manager &operator=(const CPP_Manager &) = delete;

    // Options "PCU:D:I:r:nhHcx" from argv[1] on: the index of the first
    // argument that is not an option, 0 on an unknown option or a missing
    // value.
    int setOptions(int argc, char **argv);

    bool open(const char *name, int search);
    bool open(FILE *fp, const char *label);
    bool open(UT_IStream *is, const char *label);
    bool getLine(UT_String &line);
    void close();

    const char *getFileName() const;
    void addIncludePath(const char *dir);
    void addIncludePaths(const char *path);

    // Defines "name value" (directive form); true when it did not replace
    // a different definition.
    bool defineMacro(const char *name, const char *value);
    // Definition from text; msg gets "\n" or the redefinition warning.
    void defineFromText(const char *text, bool commandLine, UT_String &msg);
    void undefineMacro(const char *text);
    bool isDefined(const char *name) const;
    const cpp_Macro *findMacro(const char *name) const;

    unsigned getFlags() const { return myFlags; }
    int getExpansionLimit() const { return myExpansionLimit; }
    // True once any source held a scrambled section.
    bool hasScrambledInput() const { return myScrambledSeen != 0; }

    // Bounds of one expanded line (bytes of output, macro uses).
    void setExpansionCaps(int maxOutput, int maxCalls);

protected:
    // A new, unopened stream for each file about to be opened.
    virtual CPP_Stream *newStream();

private:
    enum { RAW_NONE = 0, RAW_DELIVER = 1, RAW_PROCESS = 2 };

    bool pushFile(CPP_File *file);
    CPP_File *includeFile(const char *text, int search);
    CPP_File *innerFile() const
        { return myFiles.entries() ? myFiles.last() : nullptr; }
    void popFile();

    int readRawLine(UT_WorkBuffer &line);
    // The next raw source line for a macro call that spans lines.
    bool readContinuation(UT_WorkBuffer &line);
    void makeMarker(UT_WorkBuffer &out, CPP_File *file, int line) const;
    // Names the innermost file, else the one given (a line whose macro call
    // read past the end of its file).
    void makeMessage(UT_WorkBuffer &out, const char *kind, const char *text,
                     CPP_File *fallback = nullptr) const;

    void processLine(UT_WorkBuffer &line);
    void stripComments(UT_WorkBuffer &line);
    void processDirective(const char *text, UT_WorkBuffer &out);
    void directiveMessage(UT_WorkBuffer &out, const char *kind,
                          const char *text);

    bool expandLine(CPP_File *file, const char *text, UT_WorkBuffer &out,
                    UT_WorkBuffer &error);
    bool expand(CPP_File *file, UT_WorkBuffer &text, UT_WorkBuffer &out,
                int depth, UT_WorkBuffer &error);
    bool collectArgs(UT_WorkBuffer &text, int &pos, int count,
                     UT_StringArray &args);
    void removeMacro(const char *name);

    UT_PathSearch *myIncludePath;
    UT_String myPending;
    UT_PtrArray<CPP_File *> myFiles;
    UT_SymbolTable *myMacros;
    unsigned myFlags;
    int myExpansionLimit;
    int myPendingIsSource;
    int myPendingNewlines;
    int myScrambledSeen;

    int myIncludeCount;
    int myMaxOutput;
    int myMaxCalls;
    int myCalls;
    int myLevel; // macro nesting of the line being expanded
    UT_WorkBuffer myWork;
    UT_WorkBuffer myName;
    UT_PtrArray<UT_WorkBuffer *> mySubs; // macro bodies, one per level
    UT_PtrArray<UT_StringArray *> myArgs; // their arguments
    bool myMacroStart[256]; // first characters of every name ever defined
};

#endif
