/*
 * Keeps a window's place, size and state in its own members and mirrors them to a top-level Qt
 * widget when there is one. Settings made while the window is closed still count: open() applies
 * size, place, the stay-on-top flag and full screen, in that order. While full screen is on, moves
 * and resizes go to myNormalGeometry, which showFullScreen() gives back to the widget on leaving.
 * A close by the window manager arrives as the widget's close event, and closedByUser() decides
 * whether it goes through.
 */
#include "UI_Window.h"

#include "RE_Render.h"
#include "UI_Manager.h"
#include "UI_Value.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace
{
class WindowWidget : public QWidget
{
public:
    explicit WindowWidget(UI_Window *w) : QWidget(nullptr), myWindow(w) {}

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // An accepted close event makes Qt hide the widget, not delete it, as nothing here sets
        // delete-on-close; an ignored one leaves the window on the screen.
        if (myWindow->closedByUser())
            e->accept();
        else
            e->ignore();
    }

private:
    UI_Window *myWindow;
};
} // namespace

UI_Window::UI_Window(const char *name)
    : UI_Feel(COLUMN), myName(name ? name : ""), myX(0), myY(0), myPrefW(0), myPrefH(0),
      myLastW(0), myLastH(0), myColor(11), myLimitPositions(true)
{
}

UI_Window::~UI_Window()
{
    QWidget *w = peekWidget();
    forgetWidgets();
    delete w;
}

void
UI_Window::setTitle(const char *title)
{
    myTitle = title ? title : "";
    if (QWidget *w = peekWidget())
        w->setWindowTitle(QString::fromUtf8(myTitle.c_str()));
}

void
UI_Window::setPosition(double x, double y)
{
    myX = x;
    myY = y;
    const int px = int(x * UI_Manager::PIXELS_PER_UNIT + 0.5), py = int(y * UI_Manager::PIXELS_PER_UNIT + 0.5);
    if (myFullScreen)
    {
        myNormalGeometry[0] = px;
        myNormalGeometry[1] = py;
    }
    else if (QWidget *w = peekWidget())
        w->move(px, py);
}

void
UI_Window::setPreferredSize(int width, int height)
{
    // One bad side rejects the pair: (640, 0) leaves both the width and the height as they were.
    if (width < 1 || height < 1)
        return;
    myPrefW = width;
    myPrefH = height;
    if (myFullScreen)
    {
        // For when it leaves full screen.
        myNormalGeometry[2] = width;
        myNormalGeometry[3] = height;
    }
    else if (QWidget *w = peekWidget())
        w->resize(width, height);
}

void
UI_Window::setLocation(int x, int y)
{
    setPosition(double(x) / UI_Manager::PIXELS_PER_UNIT, double(y) / UI_Manager::PIXELS_PER_UNIT);
}

void
UI_Window::getGeometry(int &width, int &height, int &x, int &y) const
{
    QWidget *w = peekWidget();
    const bool shown = w && w->isVisible();
    if (shown && w->isFullScreen() && myNormalGeometry[2] > 0)
    {
        // The place it has when not covering the screen.
        x = myNormalGeometry[0];
        y = myNormalGeometry[1];
        width = myNormalGeometry[2];
        height = myNormalGeometry[3];
        return;
    }
    // A shown window answers with its live size, a closed one with the size close() recorded, and
    // one without such a record with the preferred size, 0 if none was set.
    width = shown ? w->width() : (myLastW > 0 ? myLastW : myPrefW);
    height = shown ? w->height() : (myLastH > 0 ? myLastH : myPrefH);
    x = int(getX() * UI_Manager::PIXELS_PER_UNIT + 0.5);
    y = int(getY() * UI_Manager::PIXELS_PER_UNIT + 0.5);
}

double
UI_Window::getX() const
{
    QWidget *w = peekWidget();
    return w && w->isVisible() ? double(w->x()) / UI_Manager::PIXELS_PER_UNIT : myX;
}

double
UI_Window::getY() const
{
    QWidget *w = peekWidget();
    return w && w->isVisible() ? double(w->y()) / UI_Manager::PIXELS_PER_UNIT : myY;
}

QWidget *
UI_Window::makeWidget(QWidget *)
{
    WindowWidget *w = new WindowWidget(this);
    w->setWindowTitle(QString::fromUtf8(myTitle.c_str()));
    float r, g, b;
    RE_Render::getConstantColor(myColor).getRGB(&r, &g, &b);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(r, g, b));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

void
UI_Window::setFullScreen(bool on)
{
    myFullScreen = on;
    QWidget *w = peekWidget();
    if (!w || !w->isVisible())
        return;
    showFullScreen(w, on);
}

void
UI_Window::showFullScreen(QWidget *w, bool on)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (on)
    {
        // Saved only on the way in: a second call with full screen already on would record the
        // screen's own size as the normal one.
        if (!w->isFullScreen())
            myNormalGeometry[0] = w->x(), myNormalGeometry[1] = w->y(),
            myNormalGeometry[2] = w->width(), myNormalGeometry[3] = w->height();
        w->setWindowState(w->windowState() | Qt::WindowFullScreen);
        // Without a window manager to honour the state, the size is ours.
        if (screen)
            w->setGeometry(screen->geometry());
        w->show();
    }
    else
    {
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        if (myNormalGeometry[2] > 0 && myNormalGeometry[3] > 0)
            w->setGeometry(myNormalGeometry[0], myNormalGeometry[1], myNormalGeometry[2],
                           myNormalGeometry[3]);
        w->show();
    }
}

void
UI_Window::setKeepOnTop(bool on)
{
    myKeepOnTop = on;
    if (QWidget *w = peekWidget())
    {
        // Changing a window flag makes Qt hide the widget, so visibility is read first and the
        // window shown again.
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            w->show();
    }
}

void
UI_Window::open()
{
    QWidget *w = getWidget(nullptr);
    if (myPrefW > 0 && myPrefH > 0)
        w->resize(myPrefW, myPrefH);
    int x = int(myX * UI_Manager::PIXELS_PER_UNIT + 0.5), y = int(myY * UI_Manager::PIXELS_PER_UNIT + 0.5);
    if (myLimitPositions)
        if (QScreen *screen = QGuiApplication::primaryScreen())
        {
            // With an available area of 1920 by 1080 at (0, 0), right() is 1919, so x = 3000
            // becomes 1887 and x = -50 becomes 0. max() is outermost, so the left edge wins on a
            // very narrow area.
            const QRect r = screen->availableGeometry();
            // The top-left corner stays where it can be reached.
            x = std::max(r.left(), std::min(x, r.right() - 32));
            y = std::max(r.top(), std::min(y, r.bottom() - 32));
        }
    w->move(x, y);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, myKeepOnTop);
    w->show();
    // Comes after the normal place and size are set, since showFullScreen() reads them from the
    // widget as what to return to.
    if (myFullScreen)
        showFullScreen(w, true);
    std::vector<QWidget *> focus;
    collectFocusWidgets(focus);
    if (!focus.empty())
        focus.front()->setFocus(Qt::OtherFocusReason);
    w->activateWindow();
}

void
UI_Window::close()
{
    if (QWidget *w = peekWidget())
    {
        // Must come before hide(): once hidden, getX() and getY() return these same members and a
        // move by the user would be lost.
        myX = getX();
        myY = getY();
        myLastW = w->width();
        myLastH = w->height();
        w->hide();
    }
}

bool
UI_Window::isOpen() const
{
    QWidget *w = peekWidget();
    return w && w->isVisible();
}

bool
UI_Window::closedByUser()
{
    if (myOnClose)
    {
        myOnClose();
        return true;
    }
    UI_Manager *m = UI_Manager::getManager();
    UI_Value *quit = m ? m->getQuitValue() : nullptr;
    // With no close callback and nobody listening to the quit value, the close is refused and the
    // window stays.
    if (!quit || !quit->hasInterests())
        return false;
    quit->setValue(1.0);
    quit->changed();
    return true;
}
