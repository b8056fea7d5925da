#ifndef UI_LOOK_H
#define UI_LOOK_H

// How a cell draws itself.  render draws the area whose lower-left corner
// is (x, y); getPreferredSizes fills, in order, the minimum width, minimum
// height, preferred width, maximum width, preferred height and maximum
// height in pixels, leaving alone what the look does not prefer.

#include "UI_Object.h"

class RE_Render;

class UI_Look : public UI_Object
{
public:
    UI_Look() : myMargin(0) {}
    const char *className() const override { return "UI_Look"; }

    virtual void render(RE_Render *r, short x, short y, short width, short height, void *data);
    virtual void getPreferredSizes(int &minw, int &minh, int &prefw, int &maxw, int &prefh,
                                   int &maxh);
    // A mouse press, or a move with a button held, at (x, y) pixels from
    // the top-left corner of a cell of that size.
    virtual void mouseEvent(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    int getMargin() const { return myMargin; }
    void setMargin(int margin) { myMargin = margin; }

private:
    int myMargin;
};

#endif
