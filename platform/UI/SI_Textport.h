#ifndef SI_TEXTPORT_H
#define SI_TEXTPORT_H

// A textport: a window with the text of a session and a line to type
// commands into.  Each line entered is echoed after the prompt and handed
// to the command function, whose output and error text follow it.  The
// session text keeps its last MAX_TEXT bytes.

#include "AP_Interface.h"

#include <functional>
#include <iosfwd>
#include <string>

class UI_Feel;
class UI_Window;

class SI_Textport : public AP_Interface
{
public:
    typedef std::function<void(const std::string &line, std::ostream &out, std::ostream &err)> Command;
    enum { MAX_TEXT = 1 << 20 };

    SI_Textport(int type, int flags);
    ~SI_Textport() override;
    const char *className() const override { return "SI_Textport"; }
    void initApplication(UI_Manager *uims, int argc, const char **argv) override;

    void setCommandFunction(Command fn) { myCommand = std::move(fn); }
    void setPrompt(const char *prompt) { myPrompt = prompt ? prompt : ""; }
    // Shows (1) or hides (0) the window.
    void open(int state, int flags);
    bool isOpen() const;

    // What typing line and Enter does.
    void enterLine(const std::string &line);
    // Appends text to the session.
    void addText(const std::string &text);
    const std::string &getText() const { return myText; }

private:
    Command myCommand;
    std::string myPrompt;
    std::string myText;
    UI_Window *myWindow;
    UI_Feel *myFeel;
};

#endif
