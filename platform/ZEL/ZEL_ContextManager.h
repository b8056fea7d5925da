#ifndef ZEL_ContextManager_h
#define ZEL_ContextManager_h

class ZEL_Context;

// Context types by name and the making of contexts.
class ZEL_ContextManager
{
public:
    // The type of a context name (or alias); 0 for an unknown name.
    static int getContextTypeFromName(const char *name);
    // The name of a type; null for an unknown type.
    static const char *getContextName(int type);
    // A new context of the type, owned by the caller; shading types make a
    // ZMAT_Context, image3d a ZEL_I3DContext. Null for an unknown type.
    static ZEL_Context *createContext(int type);
};

#endif
