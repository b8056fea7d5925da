#ifndef TIVRO_HOTKEYS_H
#define TIVRO_HOTKEYS_H

// The viewer's keys and menu commands: a key pressed in a window is looked
// up in the hotkey map (a key name, then the hotkey symbol it stands for)
// and the symbol's command runs.  The map is the file
// "tivro9.0.653/TIVRO_Hotkeys.map" found along the general path or beside
// the program; each line holds a key name (as UI_KeyboardHook names keys)
// and a symbol, blanks between; "#" starts a comment.  Without the file a
// built-in map with the same entries serves.

#include <map>
#include <string>

class TIVRO_WindowContext;
class UI_Window;

class TIVRO_Hotkeys
{
public:
    static const char *const theMapFile;
    // The viewer's help text, found as the interface files are.
    static const char *const theHelpFile;

    // Hooks the window's keys to handleKey.
    static void install(TIVRO_WindowContext *viewer);
    // A key pressed in a viewer: true when something used it.  In full
    // screen, Escape only leaves full screen.  A key the map does not use
    // goes to the custom menu entries' keys.
    static bool handleKey(TIVRO_WindowContext *viewer, const std::string &key);
    // Runs the command of a hotkey symbol: true when it is one.
    static bool handleKeypress(TIVRO_WindowContext *viewer, const std::string &symbol);

    // The map in use (loaded on first use); parseMap reads map text.
    static const std::map<std::string, std::string> &getMap();
    static std::map<std::string, std::string> parseMap(const std::string &text);
    static const char *builtInMap();

    static bool isFullScreen(const TIVRO_WindowContext *viewer);
    static void setFullScreen(TIVRO_WindowContext *viewer, bool on);
    // The window size that makes the viewer factor times as large.
    static void resizeAround(int viewerW, int viewerH, int windowW, int windowH, double factor,
                             int &width, int &height);
    // The last size a resize asked for (tests).
    static void getLastResize(int &width, int &height);
    // "tivro.removeframe": the current frame leaves the current source and
    // the play range shrinks by one unless it holds one frame.
    static void removeFrame(TIVRO_WindowContext *viewer);
    // Whether quitting may go on: with unexported blocking changes the
    // user chooses to export them (the default), drop them or cancel.
    static bool confirmQuit();
    // A window made by a new-viewer key: its editor (0 none, 1 the time
    // line, 2 the graph), from's profile, fitted.
    static void setUpNewViewer(TIVRO_WindowContext *from, TIVRO_WindowContext *added, int editor);
    // The help manager's browser on the help text; false, said to the
    // user, when it cannot be read.
    static bool openHelp();
    // The help window (made on first use: one text view) showing text with
    // its tabs as four blanks; null without an interface.
    static UI_Window *showHelpWindow(const std::string &title, const std::string &text);
};

#endif
