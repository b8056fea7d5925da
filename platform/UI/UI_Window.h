#ifndef UI_WINDOW_H
#define UI_WINDOW_H

// A top-level window: a column of feels with a title and a place on the
// screen (interface units from the top-left corner).  Opening shows it
// with the keyboard focus on its first button.  Closing it by the window
// manager calls the close callback (when set) instead of only hiding it.

#include "UI_Feel.h"

#include <functional>
#include <string>

class UI_Window : public UI_Feel
{
public:
    explicit UI_Window(const char *name);
    ~UI_Window() override;
    const char *className() const override { return "UI_Window"; }

    const std::string &getName() const { return myName; }
    void setTitle(const char *title);
    const std::string &getTitle() const { return myTitle; }

    void setPosition(double x, double y);
    // The current place in units (as last set while closed).
    double getX() const;
    double getY() const;
    void setFrameColor(int color) { myColor = color; }
    // On (the default): opening keeps the window's corner on the screen.
    void setLimitPositions(bool on) { myLimitPositions = on; }
    // Size and place in pixels, used when the window opens.
    void setPreferredSize(int width, int height);
    void setLocation(int x, int y);
    // The size and place in pixels (as last open, or as set).
    void getGeometry(int &width, int &height, int &x, int &y) const;

    // The window covers the screen without its frame.
    void setFullScreen(bool on);
    bool isFullScreen() const { return myFullScreen; }
    // The window stays above the others.
    void setKeepOnTop(bool on);
    bool getKeepOnTop() const { return myKeepOnTop; }
    // Drawing goes to a back buffer first (the windows here always are).
    void setDoubleBuffer(bool on) { myDoubleBuffer = on; }
    bool getDoubleBuffer() const { return myDoubleBuffer; }

    void open();
    void close();
    bool isOpen() const;

    void setCloseCallback(std::function<void()> fn) { myOnClose = std::move(fn); }
    // The user closed the window: false when it stays open.
    bool closedByUser();

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    void showFullScreen(QWidget *w, bool on);

    std::string myName;
    std::string myTitle;
    std::function<void()> myOnClose;
    double myX;
    double myY;
    int myPrefW;
    int myPrefH;
    int myLastW;
    int myLastH;
    int myColor;
    bool myLimitPositions;
    bool myFullScreen = false;
    int myNormalGeometry[4] = {0, 0, 0, 0};
    bool myKeepOnTop = false;
    bool myDoubleBuffer = true;
};

#endif
