#ifndef IMGUI_VIEWPORT2D_H
#define IMGUI_VIEWPORT2D_H

// One viewport of a 2D view: whether the image is drawn over the
// background image (transparency) and whether the background is shown.

class IMGUI_View2D;

class IMGUI_Viewport2D
{
public:
    IMGUI_Viewport2D(IMGUI_View2D *view, const char *name, int, int)
        : myView(view), myName(name ? name : "")
    {
    }

    IMGUI_View2D *getView() const { return myView; }
    const char *getName() const { return myName; }
    void setTransparency(bool on) { myTransparency = on; }
    bool getTransparency() const { return myTransparency; }
    void setBackground(bool on) { myBackground = on; }
    bool getBackground() const { return myBackground; }
    void copySettings(const IMGUI_Viewport2D &from)
    {
        myTransparency = from.myTransparency;
        myBackground = from.myBackground;
    }

private:
    IMGUI_View2D *myView;
    const char *myName;
    bool myTransparency = false;
    bool myBackground = true;
};

#endif
