#ifndef SI_MESSAGEDIALOG_H
#define SI_MESSAGEDIALOG_H

// Messages and questions to the user.  Both are also written to standard
// error ("title: text", then the detail), so they reach a log; without a
// screen to show them on (no UI manager, or Qt's offscreen platform) that
// is all, and a question answers its default choice.  The type is the
// error type of UI_Manager::errorMessage.

class SI_MessageDialog
{
public:
    // Shows the message in a window of its own and returns at once.
    static void openMessage(const char *text, int type, const char *detail, const char *title);
    // Asks with the buttons given (a list ended by null) and answers the
    // index of the one pressed (the default when the window is closed).
    static int openPrompt(const char *text, const char *const *buttons, int type, int defaultChoice,
                          const char *detail, const char *title);
    // Whether dialogs can be shown on a screen.
    static bool canShow();
    // Closes the messages still shown (the UI manager does at its end).
    static void closeAll();
};

// The forms the viewer calls.
inline void
SIopenMessageDialog(const char *text, int type, const char *detail, const char *title)
{
    SI_MessageDialog::openMessage(text, type, detail, title);
}
inline int
SIopenPromptDialog(const char *text, const char *const *buttons, int type, int defaultChoice,
                   const char *detail, const char *title)
{
    return SI_MessageDialog::openPrompt(text, buttons, type, defaultChoice, detail, title);
}

#endif
