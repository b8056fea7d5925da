#ifndef MI_Parse_h
#define MI_Parse_h

#include "MI_Shader.h"

#include <UT_PtrArray.h>
#include <UT_String.h>

// One parsed scene-description file: its shader and phenomenon
// declarations in order.
class MI_Parse
{
public:
    MI_Parse();
    virtual ~MI_Parse();

    MI_Parse(const MI_Parse &) = delete;
    MI_Parse &operator=(const MI_Parse &) = delete;

    // Parses the file at path; true on success. On failure errorText says
    // why; declarations completed before a syntax error stay in shaders.
    virtual bool parse(const char *path);
    // The same over text already in memory (name as the file name).
    bool parseText(const char *name, const char *text, size_t size);

    // The largest file read (bytes).
    static size_t maxFileSize();

    UT_PtrArray<MI_Shader *> shaders;
    UT_String fileName;
    UT_String errorText;
    int inputFd = -1;
    int line = 1;
    // errno of a file that could not be opened or read (0 otherwise).
    int errorNumber = 0;
};

#endif
