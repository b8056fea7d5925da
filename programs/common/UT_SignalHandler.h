#ifndef UT_SIGNALHANDLER_H
#define UT_SIGNALHANDLER_H

#include <signal.h>

// What a handler of the argument kind receives for one delivery.
class UTsignalHandlerArg
{
public:
    UTsignalHandlerArg(int signal, siginfo_t *info, void *context)
        : mySignal(signal), myInfo(info), myContext(context)
    {
    }
    int getSignal() const { return mySignal; }
    siginfo_t *getSigInfo() const { return myInfo; }
    void *getContext() const { return myContext; }

private:
    int mySignal;
    siginfo_t *myInfo;
    void *myContext;
};

typedef void (*UTsigHandler)(int);
typedef void (*UTsigArgHandler)(UTsignalHandlerArg);

// One handler slot: a handler taking the signal number (int kind) or one
// taking a UTsignalHandlerArg (argument kind).  The default slot is of the
// int kind with no handler.
class UT_SignalHandler
{
public:
    UT_SignalHandler() : myInt(nullptr), myArg(nullptr) {}

    void set(UTsigHandler handler)
    {
        myInt = handler;
        myArg = nullptr;
    }
    void set(UTsigArgHandler handler)
    {
        myInt = nullptr;
        myArg = handler;
    }
    void clear() { set(UTsigHandler(nullptr)); }

    bool isArgKind() const { return myArg != nullptr; }
    bool hasHandler() const { return myArg != nullptr || myInt != nullptr; }
    // False only for an int-kind slot holding exactly handler.
    bool differs(UTsigHandler handler) const { return isArgKind() || myInt != handler; }

    void call(int signal, siginfo_t *info, void *context) const
    {
        if (myArg)
            myArg(UTsignalHandlerArg(signal, info, context));
        else if (myInt)
            myInt(signal);
    }

private:
    UTsigHandler myInt;
    UTsigArgHandler myArg;
};

#endif
