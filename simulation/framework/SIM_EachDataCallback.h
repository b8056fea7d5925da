#ifndef SIM_EACHDATACALLBACK_H
#define SIM_EACHDATACALLBACK_H

class SIM_Data;

// The visitor of forEachConstSubData and forEachSubData.
class SIM_EachDataCallback
{
public:
    // A visitor; subclasses answer the calls.
    SIM_EachDataCallback() {}
    virtual ~SIM_EachDataCallback() {}

    // Whether the walk should collect paths for the callbacks.
    virtual bool callbackNeedsName() const { return false; }
    virtual void callbackConst(const SIM_Data *data, const char *name) = 0;
    virtual void callback(SIM_Data *data, const char *name);
};

// By default the const callback answers for the writable one too.
inline void
SIM_EachDataCallback::callback(SIM_Data *data, const char *name)
{
    callbackConst(data, name);
}

#endif
