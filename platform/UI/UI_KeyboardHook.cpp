/*
 * Turns Qt key presses into key names for a callback, and reads or sets widget sizes. install puts
 * a KeyFilter on the whole application; the filter keeps to the presses of its own window, names
 * the key and lets the callback decide whether the event stops there.
 */
#include "UI_KeyboardHook.h"

#include "UI_Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace
{
class KeyFilter : public QObject
{
public:
    // Made a child of the window's widget: it goes with it.
    KeyFilter(QWidget *top, std::function<bool(const std::string &)> fn)
        : QObject(top), myTop(top), myFn(std::move(fn))
    {
    }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // Objects that are not widgets pass through an application filter too, and the cast below
        // is valid only for widgets.
        if (ev->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        // Presses in other top-level windows, dialogs included, are left alone.
        if (static_cast<QWidget *>(obj)->window() != myTop)
            return false;
        const std::string name = keyName(static_cast<QKeyEvent *>(ev));
        // A key without a name goes on to the widget untouched; true from the callback stops the
        // event.
        return !name.empty() && myFn(name);
    }

private:
    static std::string keyName(QKeyEvent *k)
    {
        std::string prefix;
        // Shift gets no prefix; it shows in the character itself, as "a" or "A".
        if (k->modifiers() & Qt::ControlModifier)
            prefix += "Ctrl+";
        if (k->modifiers() & Qt::AltModifier)
            prefix += "Alt+";
        // Named keys come before the text test because Qt gives several of them a text as well,
        // such as a control character for Escape.
        switch (k->key())
        {
        case Qt::Key_Escape: return prefix + "Escape";
        case Qt::Key_Space: return prefix + "space";
        case Qt::Key_Left: return prefix + "Left";
        case Qt::Key_Right: return prefix + "Right";
        case Qt::Key_Up: return prefix + "Up";
        case Qt::Key_Down: return prefix + "Down";
        case Qt::Key_Home: return prefix + "Home";
        case Qt::Key_End: return prefix + "End";
        case Qt::Key_Delete: return prefix + "Delete";
        case Qt::Key_Backspace: return prefix + "BackSpace";
        case Qt::Key_Return:
        case Qt::Key_Enter: return prefix + "Return";
        case Qt::Key_Tab: return prefix + "Tab";
        default: break;
        }
        // Qt numbers the function keys in sequence, so Key_F5 gives 4 + 1 and the name "F5".
        if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12)
            return prefix + "F" + std::to_string(k->key() - Qt::Key_F1 + 1);
        const QString text = k->text();
        // Printable ASCII only; space, code 32, was named above.
        if (text.size() == 1 && text[0].unicode() > 32 && text[0].unicode() < 127)
            return prefix + std::string(1, char(text[0].unicode()));
        // With Ctrl held the text is often a control character, so the letter comes from the key
        // code: R is 17 after A, which gives "Ctrl+r", shifted or not.
        if (!prefix.empty() && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
            return prefix + std::string(1, char('a' + (k->key() - Qt::Key_A)));
        return "";
    }

    QWidget *myTop;
    std::function<bool(const std::string &)> myFn;
};
} // namespace

void
UI_KeyboardHook::install(UI_Window *window, std::function<bool(const std::string &key)> fn)
{
    if (!window || !qApp)
        return;
    // A filter on the application sees a press before the focused widget does; one on the window's
    // widget would miss keys that a child uses up.
    qApp->installEventFilter(new KeyFilter(window->getWidget(), std::move(fn)));
}

bool
UI_KeyboardHook::getSize(const UI_Feel *feel, int &width, int &height)
{
    QWidget *w = feel ? feel->peekWidget() : nullptr;
    if (!w)
        return false;
    width = w->width();
    height = w->height();
    return true;
}

void
UI_KeyboardHook::setWindowSize(UI_Window *window, int width, int height)
{
    if (QWidget *w = window ? window->peekWidget() : nullptr)
        w->resize(width, height);
}

void
UI_KeyboardHook::setFullScreen(UI_Window *window, bool on)
{
    if (QWidget *w = window ? window->peekWidget() : nullptr)
    {
        if (on)
            w->showFullScreen();
        else
            w->showNormal();
    }
}
