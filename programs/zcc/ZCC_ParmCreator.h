#ifndef ZCC_ParmCreator_h
#define ZCC_ParmCreator_h

#include <DS_Creator.h>

#include <string>
#include <vector>

class ZCC_ParmReader;

// The dialog-script writer of zcc: the context line, the optional include
// guard and the render mask of the shading contexts.
class ZCC_ParmCreator : public DS_Creator
{
public:
    // extra: lines written in place of the render mask (none: null).
    ZCC_ParmCreator(ZCC_ParmReader *reader, int contextType, bool guard,
                    const std::vector<std::string> *extra);

protected:
    void writeHeader(std::ostream &os, const char *creatorName,
                     const char *sourceName) override;
    void writeTrailer(std::ostream &os, const char *creatorName,
                      const char *sourceName) override;
    bool writeInfo(std::ostream &os) override;
    void writeExtraInfo(std::ostream &os) override;

private:
    ZCC_ParmReader *myParmReader;
    int myContextType;
    bool myGuard;
    const std::vector<std::string> *myExtra;
};

#endif
