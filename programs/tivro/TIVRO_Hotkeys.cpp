/*
 * Turns key names into hotkey symbols and symbols into actions on a viewer window. install hooks a
 * window's keyboard to handleKey, which looks the key up in the map that getMap builds on first
 * use and passes the symbol to handleKeypress. That method tries the window's table, then the dope
 * sheet, then the dialog table, and stops at the first that knows the symbol. Keys left over go to
 * the hotkey manager. The map, the full-screen set, the last resize and the help window are shared
 * by all viewers in the process.
 */
#include "TIVRO_Hotkeys.h"
#include "TIVRO_InterfaceFile.h"

#include "TIVRO_Audio.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_Commands.h"
#include "TIVRO_HostLink.h"
#include "TIVRO_ListenControl.h"
#include "TIVRO_LoadFile.h"
#include "TIVRO_Precacher.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SavePreview.h"
#include "TIVRO_SequenceManager.h"
#include "TIVRO_Settings.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_SourceStdin.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "IMGUI_View2D.h"
#include "SI_MessageDialog.h"
#include "TIVRO_ImageSource.h"
#include "UI_HotkeyManager.h"
#include "UI_KeyboardHook.h"
#include "UI_Manager.h"
#include "UI_Window.h"
#include "UI_TextView.h"
#include "UT_HelpManager.h"
#include "UT_PathSearch.h"
#include "UT_String.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

const char *const TIVRO_Hotkeys::theMapFile = "tivro9.0.653/TIVRO_Hotkeys.map";
const char *const TIVRO_Hotkeys::theHelpFile = "tivro9.0.653/TIVRO_Help.txt";

namespace
{
// The viewers that setFullScreen has switched on. isFullScreen answers from this set and does not
// ask the window system, so the mode has to be changed through setFullScreen for the two to agree.
std::set<const TIVRO_WindowContext *> theFullScreen;
// The size worked out by the latest resizeAround, for whichever window it was; zero until the
// first one.
int theLastWidth = 0;
int theLastHeight = 0;

int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

// Searches the general path first and then a "corvane" directory beside the running program:
// /opt/bin/tivro leads to /opt/bin/corvane/ followed by theMapFile. An empty result means that
// neither place has a readable map, and getMap then keeps the built-in one.
std::string
findMapFile()
{
    UT_String found;
    if (UT_PathSearch::getInstance(UT_CORVANE_PATH)->corvaneFindFile(TIVRO_Hotkeys::theMapFile, found) &&
        found.buffer())
        return found.buffer();
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    // readlink does not end the text with a NUL, so the string is built from the returned length.
    if (n > 0)
    {
        std::string dir(self, size_t(n));
        dir = dir.substr(0, dir.rfind('/') + 1) + "corvane/" + TIVRO_Hotkeys::theMapFile;
        if (::access(dir.c_str(), R_OK) == 0)
            return dir;
    }
    return "";
}

void
resizeBy(TIVRO_WindowContext *viewer, double factor)
{
    UI_Window *win = viewer->getMainWindow();
    int vw, vh, ww, wh;
    // Both sizes are needed, the view's for scaling and the window's for the border around it, so
    // the resize is dropped if either cannot be had.
    if (!win || !UI_KeyboardHook::getSize(viewer->getViewFeel(), vw, vh) ||
        !UI_KeyboardHook::getSize(win, ww, wh))
        return;
    int w, h;
    TIVRO_Hotkeys::resizeAround(vw, vh, ww, wh, factor, w, h);
    UI_KeyboardHook::setWindowSize(win, w, h);
}

// One hotkey symbol and what it does in a window (symbol: the one sent,
// for entries that serve a pair).
struct KeyAction
{
    const char *symbol;
    void (*run)(TIVRO_WindowContext &window, const std::string &symbol);
};

// Opens a further window and sets it up from this one. The added window is touched only once it
// reports itself built. The symbol picks the editor number: 1 for "tivro.newtimeline", 2 for
// "tivro.newgraph", otherwise 0.
void
newWindow(TIVRO_WindowContext &w, const std::string &symbol)
{
    if (UI_Manager *m = UI_Manager::getManager())
        if (TIVRO_WindowContext *added = w.openAnotherWindow(m))
            if (added->isBuilt())
                TIVRO_Hotkeys::setUpNewViewer(&w, added,
                                              symbol == "tivro.newtimeline" ? 1 : symbol == "tivro.newgraph" ? 2 : 0);
}

void
saveFromCurrentPort(TIVRO_WindowContext &w, const std::string &symbol)
{
    // The saving port is changed just for this call and put back afterwards, so a port chosen
    // elsewhere survives the key.
    const int saving = w.getSavingPort();
    // The viewer shows one port, the current one.
    w.setSavingPort(0);
    if (symbol == "tivro.saveframe")
        w.saveFrame();
    else
        w.saveSequence();
    w.setSavingPort(saving);
}

void
openEditor(TIVRO_WindowContext &w, const std::string &symbol)
{
    if (symbol == "tivro.addcomment")
    {
        TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(w.manager().getCurrentSource());
        if (!src)
            return;
        // The text is filled in before the value below is raised, so that the editor comes up with
        // the comment of the current time. When the current source is not a TIVRO_ImageSource,
        // nothing is opened.
        std::string comment;
        src->getComment(double(theCurrentTime), comment);
        w.getCommentText().setValue(comment.c_str());
        w.getCommentText().refresh();
    }
    if (UI_Value *v = w.manager().getValueSymbol(symbol == "tivro.loadbg" ? "bgload.val" : "addcomment.val"))
    {
        v->setValue(1.0);
        v->changed();
    }
}

// The question comes first, so a cancelled quit leaves the image cache and the program as they
// were.
void
quit(TIVRO_WindowContext &, const std::string &)
{
    if (!TIVRO_Hotkeys::confirmQuit())
        return;
    IMGUI_ViewerManager::clearImageCache();
    // Quitting is a normal end: status 0.
    if (UI_Manager *m = UI_Manager::getManager())
        m->terminate(0);
}

// While the bar is playing, each of the three keys stops it, whatever the direction: pressing
// "h.play_bwd" during forward play stops and does not reverse. When it is stopped, "h.play_bwd"
// starts backward and the other two start forward.
void
playOrStop(TIVRO_WindowContext &w, const std::string &symbol)
{
    TIVRO_Playback *bar = w.getPlaybar();
    if (symbol == "tivro.stopplay")
    {
        if (!bar->isPlaying())
            bar->startPlay(1);
        else
            bar->stopPlay();
    }
    else if (bar->isPlaying())
        bar->stopPlay();
    else
        bar->startPlay(symbol == "h.play_fwd" ? 1 : -1);
}

void
stepFrame(TIVRO_WindowContext &w, const std::string &symbol)
{
    TIVRO_Playback *bar = w.getPlaybar();
    bar->stopPlay();
    const int step = symbol == "h.next_frame" ? 1 : -1;
    // The current frame may be fractional, so it is rounded before the step: from 10.4 the next
    // frame is 11, and from 10.6 it is 12. The range is not checked here.
    SI_Playback::updateFrame(bar, nearest(bar->getCurrentFrame()) + step, 1, true);
    w.refresh(true);
}

void
stepToImage(TIVRO_WindowContext &w, const std::string &symbol)
{
    TIVRO_Playback *bar = w.getPlaybar();
    bar->stopPlay();
    bar->stepToImage(symbol == "h.next_key" ? 1 : -1);
}

void
rangeEnd(TIVRO_WindowContext &w, const std::string &symbol)
{
    TIVRO_Playback *bar = w.getPlaybar();
    bar->stopPlay();
    float first, last;
    bar->getPlayRange(first, last);
    SI_Playback::updateFrame(bar, nearest(symbol == "h.range_start" ? first : last), 1, true);
    w.refresh(true);
}

// Full screen is left before the fit, so the view is fitted with the window already told to return
// to its normal state.
void
fitView(TIVRO_WindowContext &w, const std::string &)
{
    if (TIVRO_Hotkeys::isFullScreen(&w))
        TIVRO_Hotkeys::setFullScreen(&w, false);
    w.manager().fitViewer(false);
}

void
openSettings(TIVRO_WindowContext &, const std::string &)
{
    UI_Value &open = TIVRO_Settings::getDialog()->value("open.val");
    open.setValue(1.0);
    open.changed();
}

void
setHostFrame(TIVRO_WindowContext &w, const std::string &)
{
    std::string message, detail;
    if (!TIVRO_HostLink::setHostFrame(nearest(w.getPlaybar()->getCurrentFrame()), message, detail))
        SIopenMessageDialog(message.c_str(), UI_Manager::PROMPT, detail.c_str(), "Tivro");
}

void
exportBlocking(TIVRO_WindowContext &, const std::string &)
{
    if (TIVRO_SourceSocket *src = TIVRO_Blocking::getBlockingSource())
        src->exportBlocking();
}

void
removeSequence(TIVRO_WindowContext &w, const std::string &)
{
    // A negative index means that no source is current; the window is still refreshed then.
    if (w.manager().getCurrentSourceIndex() >= 0)
        w.manager().removeSource(w.manager().getCurrentSourceIndex());
    w.refresh(true);
}

void
addToSequence(TIVRO_WindowContext &w, const std::string &symbol)
{
    // The sequence of the current port (the first in a single-port view).
    const int port = 0;
    // The count is tested before getSource, which would otherwise be asked for a source from an
    // empty list. The source is handed to the dialog as the one to add to.
    if (w.manager().getNumSources() > port)
        w.getLoadDialog()->openDialog(symbol == "tivro.append" ? 3 : 2, w.manager().getSource(port));
    else
        SIopenMessageDialog("No sequences are loaded.", UI_Manager::WARNING,
                            "This sequence cannot be added to nonexistent sequences.", "Tivro");
}

void
unloadBackground(TIVRO_WindowContext &w, const std::string &)
{
    if (UI_Value *bg = w.manager().getValueSymbol("bgfile.val"))
    {
        bg->setValue("");
        bg->changed();
    }
}

void
toggleBuffer(TIVRO_WindowContext &w, const std::string &)
{
    if (UI_Value *v = w.manager().getValueSymbol("tivro.toggledbuf"))
    {
        // Any nonzero value counts as on, so the toggle leaves the value at 0 or 1.
        v->setValue(v->getInt() ? 0.0 : 1.0);
        v->changed();
    }
}

// The window's keys, looked up before the dope sheet's own.
const KeyAction theWindowKeys[] = {
    {"tivro.newviewer", newWindow},
    {"tivro.newtimeline", newWindow},
    {"tivro.newgraph", newWindow},
    {"tivro.saveframe", saveFromCurrentPort},
    {"tivro.saveseq", saveFromCurrentPort},
    {"tivro.loadbg", openEditor},
    {"tivro.addcomment", openEditor},
    {"tivro.helpbrowse", [](TIVRO_WindowContext &, const std::string &) { TIVRO_Hotkeys::openHelp(); }},
    {"tivro.quit", quit},
    {"tivro.stopplay", playOrStop},
    {"h.play_fwd", playOrStop},
    {"h.play_bwd", playOrStop},
    {"h.next_frame", stepFrame},
    {"h.prev_frame", stepFrame},
    {"h.next_key", stepToImage},
    {"h.prev_key", stepToImage},
    {"h.range_start", rangeEnd},
    {"h.range_end", rangeEnd},
    {"tivro.fullscreen",
     [](TIVRO_WindowContext &w, const std::string &) {
         TIVRO_Hotkeys::setFullScreen(&w, !TIVRO_Hotkeys::isFullScreen(&w));
     }},
    {"tivro.halfsize", [](TIVRO_WindowContext &w, const std::string &) { resizeBy(&w, 0.5); }},
    {"tivro.doublesize", [](TIVRO_WindowContext &w, const std::string &) { resizeBy(&w, 2.0); }},
    {"tivro.fitviewer", fitView},
    {"tivro.settings", openSettings},
    {"tivro.profiles", [](TIVRO_WindowContext &w, const std::string &) { w.manager().getProfileDialog().launch(); }},
    {"tivro.clearcache", [](TIVRO_WindowContext &, const std::string &) { IMGUI_ViewerManager::clearImageCache(); }},
    {"tivro.setcorvaneframe", setHostFrame},
    {"tivro.exportblocking", exportBlocking},
    {"tivro.audiounload", [](TIVRO_WindowContext &, const std::string &) { TIVRO_Audio::unloadAudio(); }},
    {"tivro.killallrenders", [](TIVRO_WindowContext &, const std::string &) { TIVRO_ListenControl::killAllRenders(); }},
    {"tivro.killrender",
     [](TIVRO_WindowContext &w, const std::string &) { TIVRO_ListenControl::killCurrentRender(&w); }},
    {"tivro.removeframe", [](TIVRO_WindowContext &w, const std::string &) { TIVRO_Hotkeys::removeFrame(&w); }},
    {"tivro.reloadseq",
     [](TIVRO_WindowContext &w, const std::string &) {
         // The cache is emptied before the refresh; in the other order the refresh could be served
         // by the old images.
         IMGUI_ViewerManager::clearImageCache();
         w.refresh(true);
     }},
    {"tivro.sequencelist",
     [](TIVRO_WindowContext &, const std::string &) { TIVRO_SequenceManager::getInstance()->rebuild(); }},
    {"tivro.textport", [](TIVRO_WindowContext &, const std::string &) { TIVRO_Commands::openTextport(); }},
    {"tivro.savepreview", [](TIVRO_WindowContext &w, const std::string &) { w.getSavePreview()->open(); }},
    {"tivro.removeseq", removeSequence},
};

// The dialogs, the background, the interface and the cache: after the dope
// sheet's keys.
const KeyAction theDialogKeys[] = {
    {"tivro.open", [](TIVRO_WindowContext &w, const std::string &) { w.openLoadDialog(true); }},
    {"tivro.merge", [](TIVRO_WindowContext &w, const std::string &) { w.openLoadDialog(false); }},
    {"tivro.insertbefore", addToSequence},
    {"tivro.append", addToSequence},
    {"tivro.loadaudio", [](TIVRO_WindowContext &w, const std::string &) { w.openAudioPanel(); }},
    {"tivro.unloadbg", unloadBackground},
    {"tivro.hideui",
     [](TIVRO_WindowContext &w, const std::string &) {
         // In full screen the key does nothing but still counts as handled, so it is not offered
         // to custom menu entries.
         if (!TIVRO_Hotkeys::isFullScreen(&w))
             w.toggleInterface();
     }},
    {"tivro.buffer", toggleBuffer},
    {"tivro.toggletopmost", [](TIVRO_WindowContext &w, const std::string &) { w.getTopmostValue().changed(); }},
    {"tivro.cacheall",
     [](TIVRO_WindowContext &w, const std::string &) {
         // Playback is stopped first, so the frame does not move on while the frames are being
         // cached. The precacher is a local object and is gone when the key's action ends.
         w.getPlaybar()->stopPlay();
         TIVRO_Precacher precache(&w, nullptr);
     }},
};

// Runs symbol's entry of table; false when it has none.
template <size_t N>
bool
runKey(const KeyAction (&table)[N], TIVRO_WindowContext &w, const std::string &symbol)
{
    // Takes the first entry with this symbol. The actions return nothing, so a known symbol counts
    // as handled even when its action had nothing to work on.
    for (const KeyAction &a : table)
        if (symbol == a.symbol)
        {
            a.run(w, symbol);
            return true;
        }
    return false;
}
} // namespace

// The map used when findMapFile finds none, in the same format as the file, since both go through
// parseMap. Key names are matched by case: "f" toggles full screen while "F" fits the view.
const char *
TIVRO_Hotkeys::builtInMap()
{
    return "# key        hotkey symbol\n"
           "space        tivro.stopplay\n"
           "Up           h.play_fwd\n"
           "Down         h.play_bwd\n"
           "Right        h.next_frame\n"
           "Left         h.prev_frame\n"
           "Alt+Right    h.next_key\n"
           "Alt+Left     h.prev_key\n"
           "Home         h.range_start\n"
           "End          h.range_end\n"
           "f            tivro.fullscreen\n"
           "F            tivro.fitviewer\n"
           "-            tivro.halfsize\n"
           "+            tivro.doublesize\n"
           "=            tivro.doublesize\n"
           "Delete       tivro.removeframe\n"
           "k            tivro.killrender\n"
           "K            tivro.killallrenders\n"
           "Ctrl+n       tivro.newviewer\n"
           "Ctrl+t       tivro.newtimeline\n"
           "Ctrl+g       tivro.newgraph\n"
           "Ctrl+q       tivro.quit\n"
           "s            tivro.setcorvaneframe\n"
           "e            tivro.exportblocking\n"
           "c            tivro.clearcache\n"
           "r            tivro.reloadseq\n"
           "u            tivro.audiounload\n"
           "Ctrl+Delete  tivro.removeseq\n"
           "Ctrl+z       h.undo\n"
           "Ctrl+y       h.redo\n";
}

// Reads a key and a symbol from each line, separated by blanks. Lines with fewer than two words
// are skipped, words after the second are ignored, and a key given twice keeps its last symbol.
std::map<std::string, std::string>
TIVRO_Hotkeys::parseMap(const std::string &text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t hash = line.find('#');
        // A "#" starts a comment only as the first character that is not a blank. In "Alt+#
        // tivro.quit" it stands at position 4 while the text starts at 0, so the line is kept as a
        // key.
        if (hash != std::string::npos && hash == line.find_first_not_of(" \t"))
            continue;
        std::istringstream words(line);
        std::string key, symbol;
        if (words >> key >> symbol)
            out[key] = symbol;
    }
    return out;
}

// Builds the map at the first call and keeps it until the process ends, so later edits to the file
// have no effect before a restart. The returned reference stays valid throughout.
const std::map<std::string, std::string> &
TIVRO_Hotkeys::getMap()
{
    static std::map<std::string, std::string> *map = nullptr;
    if (!map)
    {
        std::string text = builtInMap();
        const std::string file = findMapFile();
        if (!file.empty())
        {
            std::ifstream in(file);
            std::string buf(64 * 1024, '\0');
            in.read(&buf[0], std::streamsize(buf.size()));
            buf.resize(size_t(in.gcount()));
            // The file replaces the built-in text and is not merged with it, so a key missing from
            // the file has no entry. Only the first 64 KiB are read.
            text = buf;
        }
        map = new std::map<std::string, std::string>(parseMap(text));
    }
    return *map;
}

// The hook holds a plain pointer to the viewer, so the viewer has to outlive it. A viewer without
// a main window gets no hook.
void
TIVRO_Hotkeys::install(TIVRO_WindowContext *viewer)
{
    if (viewer->getMainWindow())
        UI_KeyboardHook::install(viewer->getMainWindow(),
                                 [viewer](const std::string &key) { return handleKey(viewer, key); });
}

bool
TIVRO_Hotkeys::isFullScreen(const TIVRO_WindowContext *viewer)
{
    return theFullScreen.count(viewer) != 0;
}

void
TIVRO_Hotkeys::setFullScreen(TIVRO_WindowContext *viewer, bool on)
{
    // The set is updated before the window is switched, so a resize or key handled during the
    // switch already sees the new state.
    if (on)
        theFullScreen.insert(viewer);
    else
        theFullScreen.erase(viewer);
    UI_KeyboardHook::setFullScreen(viewer->getMainWindow(), on);
}

// Scales the view alone and adds back the fixed border around it. With a 640x480 view in a 660x560
// window and a factor of 0.5, the width is 320 + 20 = 340 and the height 240 + 80 = 320. Scaling
// the whole window would shrink the menus and bars in the sum as well, and the view would miss its
// half size.
void
TIVRO_Hotkeys::resizeAround(int viewerW, int viewerH, int windowW, int windowH, double factor,
                            int &width, int &height)
{
    width = nearest(viewerW * factor) + (windowW - viewerW);
    height = nearest(viewerH * factor) + (windowH - viewerH);
    theLastWidth = width;
    theLastHeight = height;
}

void
TIVRO_Hotkeys::getLastResize(int &width, int &height)
{
    width = theLastWidth;
    height = theLastHeight;
}

// Returns true when the key was used. Escape leaves full screen before the map is consulted, so a
// map cannot rebind it there; outside full screen it is an ordinary key. A mapped symbol that no
// table knows falls through to the custom entries, as an unmapped key does.
bool
TIVRO_Hotkeys::handleKey(TIVRO_WindowContext *viewer, const std::string &key)
{
    if (isFullScreen(viewer) && key == "Escape")
    {
        setFullScreen(viewer, false);
        return true;
    }
    const std::map<std::string, std::string> &map = getMap();
    auto it = map.find(key);
    if (it != map.end() && handleKeypress(viewer, it->second))
        return true;
    // The keys of custom menu entries.
    return UI_HotkeyManager::getInstance().handleKey(key);
}

void
TIVRO_Hotkeys::removeFrame(TIVRO_WindowContext *viewer)
{
    TIVRO_Playback *bar = viewer->getPlaybar();
    const int frame = nearest(bar->getCurrentFrame());
    TIL_ImageSource *current = viewer->manager().getCurrentSource();
    // Both sources count their frames from zero, so the bar's frame is made relative to the
    // source's start. With a first slot frame of 101, bar frame 105 deletes number 4.
    if (TIVRO_SourceSocket *s = dynamic_cast<TIVRO_SourceSocket *>(current))
        s->deleteFrame(frame - s->getFirstSlotFrame());
    else if (TIVRO_SourceStdin *in = dynamic_cast<TIVRO_SourceStdin *>(current))
        in->deleteFrame(frame - in->getStart());
    float first, last;
    bar->getPlayRange(first, last);
    // The range loses its last frame, and a bar standing there moves back with it: with range 1 to
    // 10 and the bar on 10, the range becomes 1 to 9 and the bar goes to 9. A range of one frame
    // is left alone, since shortening it would put its end before its start.
    if (last > first)
    {
        bar->setPlayRange(first, last - 1);
        bar->updateFromManager();
        if (bar->getCurrentFrame() > last - 1)
            bar->setCurrentFrame(last - 1);
    }
    viewer->refresh(true);
}

// Gives a new window the chosen editor and the profile of the window it was opened from. Full
// screen is ended and the zoom reset before the fit is requested, so the fit starts from a known
// state.
void
TIVRO_Hotkeys::setUpNewViewer(TIVRO_WindowContext *from, TIVRO_WindowContext *added, int editor)
{
    added->manager().setEditor(editor);
    added->manager().getProfileDialog().setProfile(from->manager().getProfileDialog().getProfile());
    // Fitted: the view shows its image whole.
    if (isFullScreen(added))
        setFullScreen(added, false);
    added->manager().setZoomFactor(1.0f);
    added->manager().fitViewer(false);
}

// Creates the window and its view on the first call and reuses them afterwards, so new help text
// replaces the old. It only fills the window; opening it is left to the caller. Null means that
// there is no UI manager yet.
UI_Window *
TIVRO_Hotkeys::showHelpWindow(const std::string &title, const std::string &text)
{
    // One text view of the whole help, tabs as four blanks.
    static UI_Window *window = nullptr;
    static UI_TextView *view = nullptr;
    UI_Manager *m = UI_Manager::getManager();
    if (!m)
        return nullptr;
    if (!window)
    {
        window = m->getWindow("helpbrowser.gad");
        view = new UI_TextView;
        window->appendChild(view);
    }
    window->setTitle(title.c_str());
    std::string expanded;
    expanded.reserve(text.size());
    // A tab becomes four blanks wherever it stands, not a jump to the next tab stop: "a", tab, "b"
    // gives four blanks between the letters, and so does "abc", tab, "d".
    for (char c : text)
        if (c == '\t')
            expanded += "    ";
        else
            expanded += c;
    view->setText(expanded);
    return window;
}

bool
TIVRO_Hotkeys::openHelp()
{
    UT_HelpManager *help = UT_HelpManager::ourHelpManager;
    // The file and the browser are set only when the help manager has none, so a choice made
    // elsewhere is kept and repeated calls do not set them again.
    if (help->getHelpFile().empty())
    {
        std::string path;
        TIVRO_InterfaceFile::find(theHelpFile, path);
        help->setHelpFile(path, "Tivro Help");
    }
    if (!help->hasBrowser())
        help->setBrowser([](const std::string &title, const std::string &text) {
            // Runs when the help manager shows a page, with that page's title and text. It
            // captures nothing, so it does not depend on the window whose key opened the help.
            if (UI_Window *window = showHelpWindow(title, text))
                window->open();
        });
    if (help->openBrowser())
        return true;
    SIopenMessageDialog("Cannot open the help.", UI_Manager::WARNING, help->getError().c_str(), "Tivro");
    return false;
}

// Answers whether the program may quit. Without a blocking source, or without changes to its
// blocking, it is true at once and no dialog appears.
bool
TIVRO_Hotkeys::confirmQuit()
{
    TIVRO_SourceSocket *src = TIVRO_Blocking::getBlockingSource();
    if (!src || !TIVRO_Blocking::getBlockingChanged())
        return true;
    // The order of the buttons gives the answers their meaning below: 0 exports and quits, 1 quits
    // without exporting, 2 stays. Moving a button means changing those tests too. The null ends
    // the list.
    const char *const buttons[] = {"Export Changes", "Drop Changes and Quit", "Cancel", nullptr};
    const int answer = SIopenPromptDialog(
        "There are unexported channel blocking changes. Would you like to export them?", buttons, 0, 0,
        nullptr, "Tivro");
    if (answer == 0)
        src->exportBlocking();
    return answer != 2;
}

bool
TIVRO_Hotkeys::handleKeypress(TIVRO_WindowContext *viewer, const std::string &symbol)
{
    TIVRO_Playback *bar = viewer->getPlaybar();
    // Switching panes is blocked in full screen. Returning true uses the key up, so neither the
    // tables nor the custom menu entries see it.
    if (isFullScreen(viewer) &&
        (symbol == "h.pane.imgui.view2d" || symbol == "h.pane.imgui.timeline" || symbol == "h.pane.imgui.graph"))
        return true;
    if (runKey(theWindowKeys, *viewer, symbol))
        return true;
    // The dope sheet's own keys.
    if (bar && bar->getDopeSheet().handleHotkey(symbol))
        return true;
    return runKey(theDialogKeys, *viewer, symbol);
}
