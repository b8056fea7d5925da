#ifndef UI_FEEL_H
#define UI_FEEL_H

// A node of a window's layout: a cell (drawn by its look or its own
// widget), a row or a column of children.  Sizes are in interface units
// (UI_Manager::PIXELS_PER_UNIT pixels each).  A feel owns its children; it
// may show a value (redrawn on the value's refresh).  Widgets are made when
// the window opens.

#include "UI_Object.h"

#include <cstddef>
#include <string>
#include <vector>

class QWidget;
class UI_Look;
class UI_Value;
class ui_FeelWidgets;

class UI_Feel : public UI_Object
{
public:
    enum Layout
    {
        CELL,
        ROW,
        COLUMN
    };

    explicit UI_Feel(Layout layout = CELL);
    ~UI_Feel() override;
    const char *className() const override { return "UI_Feel"; }

    Layout getLayout() const { return myLayout; }
    // Takes the child.
    void appendChild(UI_Feel *child);
    int getNumChildren() const { return int(myChildren.size()); }
    UI_Feel *getChild(int i) const { return myChildren[size_t(i)]; }

    void setMargin(double units) { myMargin = units; }
    void setSpacing(double units) { mySpacing = units; }
    void setMinWidth(double units) { myMinWidth = units; }
    void setFixedSize(double w, double h)
    {
        myFixedW = w;
        myFixedH = h;
    }
    // The look (not owned) that draws a cell.
    void setLook(UI_Look *look) { myLook = look; }
    UI_Look *getLook() const { return myLook; }

    // The value shown; the feel redraws on its refresh.
    void setValue(UI_Value *value);
    UI_Value *getValue() const { return myValue; }

    // Hidden feels take no room in their parent's layout.
    void setShown(bool on);
    bool isShown() const { return myShown; }
    // A disabled feel is drawn greyed and takes no input.
    void enable(bool on);
    bool isEnabled() const { return myEnabled; }

    // The help text, the widget's tooltip while popup help is enabled
    // (UI_HelpFeel).
    void setHelp(const char *text);
    const std::string &getHelp() const { return myHelp; }
    void showHelp();

    virtual void redraw();
    // Draws the widget now.
    void repaint();
    // The bound value announced a change.
    virtual void valueChanged(UI_Value *) { redraw(); }
    void valueGone(UI_Value *value);

    // The widget, made under parent on first call.
    QWidget *getWidget(QWidget *parent = nullptr);
    QWidget *peekWidget() const;
    // Every cell of this tree whose widget takes the keyboard, in order.
    void collectFocusWidgets(std::vector<QWidget *> &out) const;

protected:
    // The widget of a cell; the default draws the look.
    virtual QWidget *makeWidget(QWidget *parent);
    virtual bool takesFocus() const { return false; }
    void forgetWidgets();

private:
    std::vector<UI_Feel *> myChildren;
    ui_FeelWidgets *myWidgets;
    UI_Look *myLook;
    UI_Value *myValue;
    Layout myLayout;
    double myMargin;
    double mySpacing;
    double myMinWidth;
    double myFixedW;
    double myFixedH;
    std::string myHelp;
    bool myShown = true;
    bool myEnabled = true;
};

#endif
