#ifndef UI_KEYBOARDHOOK_H
#define UI_KEYBOARDHOOK_H

// Keys pressed in a window, handed to a callback by name ("a", "A",
// "space", "Escape", "Left", "Delete", "F1" ..., with "Ctrl+" or "Alt+"
// in front when held), and the sizes of a window and its parts in pixels.

#include <functional>
#include <string>

class UI_Feel;
class UI_Window;

class UI_KeyboardHook
{
public:
    // fn answers whether it used the key; a used key goes no further.
    // The hook lasts as long as the window's widget.
    static void install(UI_Window *window, std::function<bool(const std::string &key)> fn);
    // The size of a feel's widget (false when it has none yet).
    static bool getSize(const UI_Feel *feel, int &width, int &height);
    static void setWindowSize(UI_Window *window, int width, int height);
    static void setFullScreen(UI_Window *window, bool on);
};

#endif
