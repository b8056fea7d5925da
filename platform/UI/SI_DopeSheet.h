#ifndef SI_DOPESHEET_H
#define SI_DOPESHEET_H

// A strip of frames from a display range, with a current frame and a
// selection (a row and a span of frames), drawn by its look.  The mouse
// reaches the subclass as frames and rows: press, drag and release with
// the left button; the right button opens the right-button menu, whose
// items set their value to 1 and announce it.  redraw asks for a paint,
// which runs doRender.

#include "UI_Feel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RE_Render;
class SI_PlaybackLook;
class UI_Value;

class SI_DopeSheet : public UI_Feel
{
public:
    typedef std::function<SI_PlaybackLook *()> LookFactory;

    // The error manager is accepted as callers pass it (null).
    explicit SI_DopeSheet(void *errorManager = nullptr);
    ~SI_DopeSheet() override;
    const char *className() const override { return "SI_DopeSheet"; }

    // The look is made by the factory now (rebuild) or on first use.
    void setLookFactory(LookFactory factory, bool rebuild);
    SI_PlaybackLook *getPlaybackLook();

    // The frames shown, first to last.
    void setDisplayRange(int first, int last, bool refresh);
    int getDisplayFirst() const { return myFirst; }
    int getDisplayLast() const { return myLast; }
    // The frame under a pixel column of a strip width pixels wide, and
    // the pixel column of a frame's centre.
    double frameAt(int x, int width) const;
    int pixelOf(double frame, int width) const;

    // The frame shown as current; reason as frameChanged gives it.
    virtual void setCurrentFrame(double frame, int reason);
    double getCurrentFrame() const { return myCurrent; }
    // Moves the current-frame line only.
    void positionFrameIndicator(double frame, int reason);

    // Option bytes and display bits; their meanings are the subclass's.
    void setByteOption(int index, unsigned char value);
    unsigned char getByteOption(int index) const;
    void setDisplayBit(int bit, bool on);
    bool getDisplayBit(int bit) const;

    // Items of the right-button menu: a label, a hotkey name shown beside
    // it and the value it sets; an empty label is a separator.
    void setRMBMenu(std::vector<std::string> labels, std::vector<std::string> hotkeys,
                    std::vector<UI_Value *> values, int enable);
    const std::vector<std::string> &getMenuLabels() const { return myMenuLabels; }
    // Picks item i as the menu does.
    void pickMenuItem(int i);

    // Whether the strip has been on screen (its widget exists and shows).
    bool isOnScreen() const;
    void redraw() override;
    int getRedrawCount() const { return myRedraws; }

    // The mouse, in frames and rows (row -1: outside the rows);
    // modifiers: 1 shift, 2 ctrl.
    virtual void mousePress(double frame, int row, int modifiers) = 0;
    virtual void mouseDrag(double frame, int row, int modifiers) = 0;
    virtual void mouseRelease(double frame, int row, int modifiers) = 0;

    virtual void doRender(RE_Render *r, int width, int height);

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    LookFactory myFactory;
    std::unique_ptr<SI_PlaybackLook> myLook;
    std::vector<std::string> myMenuLabels;
    std::vector<std::string> myMenuHotkeys;
    std::vector<UI_Value *> myMenuValues;
    unsigned char myBytes[8];
    unsigned myBits;
    double myCurrent;
    int myFirst;
    int myLast;
    int myRedraws;
    bool myMenuOn;
};

#endif
