#ifndef AP_INTERFACE_H
#define AP_INTERFACE_H

// The application object of a program built on the interface framework.
// The program defines one global object of a subclass; the framework's
// entry point makes the UI manager and calls initApplication, then runs
// the event loop.  Preference files live in "$HOME/corvane9.0/", made when
// missing; they are replaced safely when written.

#include "UI_Object.h"

#include <cstdio>
#include <memory>
#include <string>

class UI_Manager;
class UI_Value;
class UT_FileReplacer;

class AP_Interface : public UI_Object
{
public:
    explicit AP_Interface(const char *name);
    ~AP_Interface() override;
    const char *className() const override { return "AP_Interface"; }

    // The program's application object (the last one made).
    static AP_Interface *getApplication();
    const std::string &getAppName() const { return myName; }

    virtual void initApplication(UI_Manager *uims, int argc, const char **argv) = 0;
    // Fills a list ended by 0 of the signals the framework should catch.
    virtual void getSignalList(int *list, int size);
    virtual void preTerminateCallback() {}

    // Publishes value under name for scripts and other programs' lookups.
    void setValueSymbol(const char *name, UI_Value *value);

    // The directory of preference files (made when missing).
    static std::string getPreferenceDir();
    // The file to read, or null when there is none.
    FILE *openPreferenceFile(const char *name);
    // A new file that replaces name when closed with closePreferenceFile,
    // or null when it cannot be made (reported through errorMessage).
    FILE *createPreferenceFile(const char *name);
    // Puts the file made by createPreferenceFile in place; false (and
    // reported) when any write failed.
    bool closePreferenceFile(FILE *file);

    // Runs an interface script read from file (at most 1 MiB): each
    // assignment sets a published value and announces the change.
    // Unknown names are skipped (named on standard error when verbose).
    // False with a message naming the script on a syntax error.
    bool parseUI(const char *name, FILE *file, bool verbose);
    bool parseUIText(const char *name, const std::string &text, bool verbose);

private:
    std::string myName;
    std::unique_ptr<UT_FileReplacer> myReplacer;
};

#endif
