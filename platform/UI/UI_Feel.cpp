/*
 * Builds and keeps the widgets for a tree of layout nodes. getWidget makes a node's widget once,
 * builds the children of a row or column inside it, and applies the state stored so far. Help,
 * shown and enabled changes also reach an existing widget, while margins, spacing and sizes are
 * read only when it is made. A cell with a look gets a nested widget that passes painting and
 * mouse events to that look.
 */
#include "UI_Feel.h"

#include "RE_OGLRender.h"
#include "UI_HelpFeel.h"
#include "UI_Look.h"
#include "UI_Manager.h"
#include "UI_Value.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

// The QPointer turns null when Qt deletes the widget, for instance along with its parent, so a
// feel can tell that its widget is gone.
class ui_FeelWidgets
{
public:
    QPointer<QWidget> widget;
};

namespace
{
// A cell drawn by its look; the look's preferred sizes size it.
class LookWidget : public QWidget
{
public:
    LookWidget(UI_Feel *feel, QWidget *parent) : QWidget(parent), myFeel(feel)
    {
        // The look is asked for its sizes once, here, so later changes to them do not reach the
        // layout. A preferred size of 0 falls back to the minimum.
        int minw = 0, minh = 0, prefw = 0, maxw = 0, prefh = 0, maxh = 0;
        if (feel->getLook())
            feel->getLook()->getPreferredSizes(minw, minh, prefw, maxw, prefh, maxh);
        if (minw > 0 || minh > 0)
            setMinimumSize(minw, minh);
        myHint = QSize(prefw > 0 ? prefw : minw, prefh > 0 ? prefh : minh);
    }
    QSize sizeHint() const override { return myHint.isValid() ? myHint : QWidget::sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent *e) override { mouse(e); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Moves are passed on only while a button is held, so the look gets presses and drags but
        // no hovering.
        if (e->buttons() != Qt::NoButton)
            mouse(e);
    }
    void mouse(QMouseEvent *e)
    {
        if (myFeel->getLook())
            myFeel->getLook()->mouseEvent(int(e->position().x()), int(e->position().y()), width(), height());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        RE_OGLRender r(&p, width(), height());
        if (myFeel->getLook())
            myFeel->getLook()->render(&r, 0, 0, short(width()), short(height()), nullptr);
    }

private:
    UI_Feel *myFeel;
    QSize myHint;
};

int
pixels(double units)
{
    // Adding 0.5 before the cut rounds sizes to the nearest pixel: 19.6 becomes 20.
    return int(units * UI_Manager::PIXELS_PER_UNIT + 0.5);
}
} // namespace

UI_Feel::UI_Feel(Layout layout)
    : myWidgets(new ui_FeelWidgets), myLook(nullptr), myValue(nullptr), myLayout(layout),
      myMargin(0), mySpacing(0), myMinWidth(0), myFixedW(0), myFixedH(0)
{
}

UI_Feel::~UI_Feel()
{
    // The feel leaves the help list and its value first, so neither keeps a pointer to it.
    // Deleting myWidgets frees only the holder, not the Qt widget.
    UI_HelpFeel::removeFeel(this);
    if (myValue)
        myValue->removeFeel(this);
    for (UI_Feel *c : myChildren)
        delete c;
    delete myWidgets;
}

void
UI_Feel::appendChild(UI_Feel *child)
{
    if (child)
        myChildren.push_back(child);
}

void
UI_Feel::setValue(UI_Value *value)
{
    // Leaving the old value before joining the new one keeps the feel registered through myValue
    // with one value at a time.
    if (myValue)
        myValue->removeFeel(this);
    myValue = value;
    if (myValue)
        myValue->addFeel(this);
}

void
UI_Feel::valueGone(UI_Value *value)
{
    // Only the pointer is dropped, without unregistering; a value other than the bound one is
    // ignored.
    if (myValue == value)
        myValue = nullptr;
}

void
UI_Feel::setHelp(const char *text)
{
    myHelp = text ? text : "";
    if (myHelp.empty())
        UI_HelpFeel::removeFeel(this);
    else
        UI_HelpFeel::addFeel(this);
    // Also needed for an empty text, to clear a tooltip already on the widget.
    showHelp();
}

void
UI_Feel::showHelp()
{
    if (QWidget *w = myWidgets->widget)
        w->setToolTip(UI_HelpFeel::getHelpEnable() ? QString::fromStdString(myHelp) : QString());
}

void
UI_Feel::redraw()
{
    // update queues a paint that Qt may merge with others, whereas repaint draws before it
    // returns.
    if (myWidgets->widget)
        myWidgets->widget->update();
}

void
UI_Feel::repaint()
{
    if (myWidgets->widget)
        myWidgets->widget->repaint();
}

QWidget *
UI_Feel::peekWidget() const
{
    return myWidgets->widget.data();
}

void
UI_Feel::forgetWidgets()
{
    // The widgets are not deleted, only forgotten down the tree, so the next getWidget builds new
    // ones.
    myWidgets->widget = nullptr;
    for (UI_Feel *c : myChildren)
        c->forgetWidgets();
}

QWidget *
UI_Feel::makeWidget(QWidget *parent)
{
    if (myLayout == CELL && myLook)
        return new LookWidget(this, parent);
    return new QWidget(parent);
}

QWidget *
UI_Feel::getWidget(QWidget *parent)
{
    // Once made, the same widget is returned whatever parent is passed.
    if (myWidgets->widget)
        return myWidgets->widget;
    QWidget *w = makeWidget(parent);
    myWidgets->widget = w;
    if (myLayout != CELL)
    {
        QBoxLayout *box = new QBoxLayout(
            myLayout == ROW ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, w);
        const int m = pixels(myMargin);
        box->setContentsMargins(m, m, m, m);
        box->setSpacing(pixels(mySpacing));
        for (UI_Feel *c : myChildren)
            box->addWidget(c->getWidget(w));
    }
    if (myMinWidth > 0)
        w->setMinimumWidth(pixels(myMinWidth));
    // Both sides must be positive: 0.08 by 0.2 is applied, 0.08 by 0 is ignored.
    if (myFixedW > 0 && myFixedH > 0)
        w->setFixedSize(pixels(myFixedW), pixels(myFixedH));
    if (!myHelp.empty())
        showHelp();
    if (!myShown)
        w->hide();
    if (!myEnabled)
        w->setEnabled(false);
    return w;
}

void
UI_Feel::enable(bool on)
{
    myEnabled = on;
    if (QWidget *w = myWidgets->widget)
        w->setEnabled(on);
}

void
UI_Feel::setShown(bool on)
{
    myShown = on;
    if (QWidget *w = myWidgets->widget)
        w->setVisible(on);
}

void
UI_Feel::collectFocusWidgets(std::vector<QWidget *> &out) const
{
    // A node comes before its children, in the order they were appended. Hidden or disabled feels
    // are not filtered out.
    if (takesFocus() && myWidgets->widget)
        out.push_back(myWidgets->widget);
    for (UI_Feel *c : myChildren)
        c->collectFocusWidgets(out);
}
