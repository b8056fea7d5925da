#ifndef zel_Catalogue_h
#define zel_Catalogue_h

#include <SYS_Types.h>
#include <memory>
#include <string>
#include <vector>

class ZEL_OpCode;

// The runtime's catalogue of contexts, their global variables and the op
// codes, read once from the data file data/zel_catalogue.txt (built into
// the library; its format is described at the top of that file).
class zel_Catalogue
{
public:
    struct Context
    {
        std::string name;
        int type = 0;
        std::vector<std::string> aliases;
    };
    struct Global
    {
        uint32 contextMask = 0;
        std::string name;
        std::string external;
        int type = 0;
        int access = 0;
        int storage = 0;
    };

    static const zel_Catalogue &get();

    // Parses catalogue text; false with a message naming the line when a
    // line is malformed (the lines before it are kept).
    bool parse(const char *text, std::string &error);

    const std::vector<Context> &contexts() const { return myContexts; }
    const std::vector<Global> &globals() const { return myGlobals; }
    const std::vector<std::unique_ptr<ZEL_OpCode>> &ops() const { return myOps; }

    const Context *findContext(const char *name) const;
    const Context *findContext(int type) const;

private:
    bool contextMask(const std::string &list, uint32 &mask) const;

    std::vector<Context> myContexts;
    std::vector<std::pair<std::string, uint32>> myGroups;
    std::vector<Global> myGlobals;
    std::vector<std::unique_ptr<ZEL_OpCode>> myOps;
};

#endif
