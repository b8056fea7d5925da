#ifndef AP_INTERFACE_H
#define AP_INTERFACE_H

// The application object of a program built on the interface framework.
// The program defines one global object of a subclass; the framework's
// entry point makes the UI manager and calls initApplication, then runs
// the event loop.  Preference files live in "$HOME/corvane9.0/", made when
// missing; they are replaced safely when written.

#include "UI_Object.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

class UI_Feel;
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
    // The application whose main window's place is kept between runs.
    static AP_Interface *theMainApplication;
    const std::string &getAppName() const { return myName; }

    virtual void initApplication(UI_Manager *uims, int argc, const char **argv) = 0;
    // Answers what the command line asks that needs no window (help, a
    // usage error): the exit status, or -1 to go on and open the display.
    virtual int answerCommandLine(int, const char **) { return -1; }
    // Fills a list ended by 0 of the signals the framework should catch.
    virtual void getSignalList(int *list, int size);
    virtual void preTerminateCallback() {}

    // Publishes value under name for this interface's scripts and for
    // lookups through the UI manager (where the last one published wins).
    void setValueSymbol(const char *name, UI_Value *value);
    // Binds value under name for this interface's scripts only.
    void bindValue(const char *name, UI_Value *value);
    // This interface's value of that name, else the UI manager's.
    UI_Value *getValueSymbol(const char *name) const;
    // As above; with create, a value missing here is made (a number, 0),
    // owned by this interface and bound for its scripts.
    UI_Value *getValueSymbol(const char *name, bool create);
    // A gadget of this interface by name (not owned; null when none).
    void setFeelSymbol(const char *name, UI_Feel *feel);
    UI_Feel *getFeelSymbol(const char *name) const;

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

    // The main window's size and place (pixels) stored by the last run,
    // in the preference file "<name>.geometry"; false when none is stored
    // or it does not read as four sane numbers.
    bool getWindowGeometry(int &width, int &height, int &x, int &y);
    bool saveWindowGeometry(int width, int height, int x, int y);

    // Runs an interface script read from file (at most 1 MiB): each
    // assignment sets a published value and announces the change.
    // Unknown names are skipped (named on standard error when verbose).
    // False with a message naming the script on a syntax error.
    bool parseUI(const char *name, FILE *file, bool verbose);
    bool parseUIText(const char *name, const std::string &text, bool verbose);

private:
    std::string myName;
    std::map<std::string, UI_Value *> myValues;
    std::map<std::string, UI_Feel *> myFeels;
    std::map<std::string, std::unique_ptr<UI_Value>> myOwnValues;
    std::unique_ptr<UT_FileReplacer> myReplacer;
};

#endif
