#ifndef MI_Library_h
#define MI_Library_h

#include <SYS_Types.h>

#include <string>

class OP_OTLLibrary;

// An operator type library that declared shaders are added to. The entries
// already in the file are taken over; the file is rewritten once, by
// write(), however many entries were added.
class MI_Library
{
public:
    explicit MI_Library(const char *path);
    ~MI_Library();

    MI_Library(const MI_Library &) = delete;
    MI_Library &operator=(const MI_Library &) = delete;

    const std::string &getPath() const { return myPath; }
    // Empty unless the file exists and is not a readable library; such a
    // file takes no entries and is never rewritten.
    const std::string &getLoadError() const;

    // Adds the shader opName of the shader type as the operator
    // "Shop/<opName>" with its dialog script as the section "DialogScript".
    void addEntry(const char *opName, const char *label, const char *shaderType,
                  const char *dialogScript, int64 size);
    int getNumAdded() const { return myAdded; }

    // Writes the library (its directories made first) in place of the old
    // file; false with the reason.
    bool write(std::string &error);

private:
    std::string myPath;
    OP_OTLLibrary *myLibrary;
    int myAdded = 0;
};

#endif
