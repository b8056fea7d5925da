#ifndef ZEL_ZelOp_h
#define ZEL_ZelOp_h

#include <SYS_Types.h>
#include <string>

// A plug-in instruction: its signature text (name, "@", the type codes),
// the mask of context types it serves and its flag word. The registry
// holds those that plug-ins added, each with the file it came from.
class ZEL_ZelOp
{
public:
    ZEL_ZelOp(const char *signature, uint32 contextMask, uint32 flags);

    const char *getSignature() const { return mySignature.c_str(); }
    uint32 getContextMask() const { return myMask; }
    uint32 getFlags() const { return myFlags; }

    static int getNumZelOps();
    static const ZEL_ZelOp *getZelOp(int index);
    static const char *getZelOpLocation(int index);
    // A plug-in loader's registration.
    static void addZelOp(const char *signature, uint32 contextMask,
                         uint32 flags, const char *location);
    static void clearZelOps();

private:
    std::string mySignature;
    uint32 myMask;
    uint32 myFlags;
};

#endif
