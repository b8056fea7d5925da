#ifndef UI_HELPFEEL_H
#define UI_HELPFEEL_H

// The process's popup help: while it is enabled (the default) every feel
// with a help text shows it as its widget's tooltip; disabled, none does.

class UI_Feel;

class UI_HelpFeel
{
public:
    static void setHelpEnable(int on);
    // The switch takes the value published under symbol (through the UI
    // manager); nothing when there is no such value.
    static void setHelpEnable(const char *symbol);
    static bool getHelpEnable();

    // The feels with a help text (UI_Feel keeps this list).
    static void addFeel(UI_Feel *feel);
    static void removeFeel(UI_Feel *feel);
};

#endif
