/*
 * Joins a Qt widget, which works in pixels, to a sheet that works in frames and rows. Left-button
 * events are converted with frameAt and the look's rowAt and passed to the sheet's mouse methods,
 * while painting runs through doRender to the look. The look comes from the factory on first need,
 * and the widget reads its sizes only once, when constructed, so the factory has to be set before
 * then for them to count. The widget keeps a bare pointer to the sheet, which is why the sheet's
 * destructor deletes it first.
 */
#include "SI_DopeSheet.h"

#include "RE_OGLRender.h"
#include "SI_PlaybackLook.h"
#include "UI_Value.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
int
modifiersOf(const QMouseEvent *e)
{
    return ((e->modifiers() & Qt::ShiftModifier) ? 1 : 0) | ((e->modifiers() & Qt::ControlModifier) ? 2 : 0);
}

class DopeWidget : public QWidget
{
public:
    DopeWidget(SI_DopeSheet *sheet, QWidget *parent) : QWidget(parent), mySheet(sheet)
    {
        int minw = 0, minh = 0, prefw = 0, maxw = 0, prefh = 0, maxh = 0;
        if (SI_PlaybackLook *look = sheet->getPlaybackLook())
            look->getPreferredSizes(minw, minh, prefw, maxw, prefh, maxh);
        setMinimumSize(minw, minh);
        // A maximum of 0 is taken as no limit; passing it on would squeeze the strip to no height.
        if (maxh > 0)
            setMaximumHeight(maxh);
        myHint = QSize(prefw, prefh);
        setMouseTracking(false);
    }
    QSize sizeHint() const override { return myHint; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        RE_OGLRender r(&p, width(), height());
        mySheet->doRender(&r, width(), height());
    }
    int rowOf(const QMouseEvent *e) const
    {
        SI_PlaybackLook *look = mySheet->getPlaybackLook();
        return look ? look->rowAt(int(e->position().y())) : -1;
    }
    double frameOf(const QMouseEvent *e) const
    {
        return mySheet->frameAt(int(e->position().x()), width());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::RightButton)
        {
            openMenu(e->globalPosition().toPoint());
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        // Marks a press that began with the left button, so moves made with only another button
        // held do not reach the sheet as drags.
        myPressed = true;
        mySheet->mousePress(frameOf(e), rowOf(e), modifiersOf(e));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (myPressed)
            mySheet->mouseDrag(frameOf(e), rowOf(e), modifiersOf(e));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !myPressed)
            return;
        myPressed = false;
        mySheet->mouseRelease(frameOf(e), rowOf(e), modifiersOf(e));
    }
    void openMenu(const QPoint &at)
    {
        const std::vector<std::string> &labels = mySheet->getMenuLabels();
        if (labels.empty())
            return;
        QMenu menu(this);
        // Separators use up an index too, so i matches the lists that pickMenuItem reads: with
        // labels Cut, empty, Paste, the last is item 2.
        for (size_t i = 0; i < labels.size(); ++i)
        {
            if (labels[i].empty())
            {
                menu.addSeparator();
                continue;
            }
            QAction *a = menu.addAction(QString::fromStdString(labels[i]));
            // Becomes null when the widget is destroyed, and the pick is then dropped.
            QPointer<DopeWidget> self(this);
            QObject::connect(a, &QAction::triggered, [self, i](bool) {
                if (self)
                    self->mySheet->pickMenuItem(int(i));
            });
        }
        menu.exec(at);
    }

private:
    SI_DopeSheet *mySheet;
    QSize myHint;
    bool myPressed = false;
};
} // namespace

SI_DopeSheet::SI_DopeSheet(void *)
    : UI_Feel(CELL), myBits(0), myCurrent(1), myFirst(1), myLast(100), myRedraws(0), myMenuOn(false)
{
    std::memset(myBytes, 0, sizeof(myBytes));
}

SI_DopeSheet::~SI_DopeSheet()
{
    // The widget draws this sheet: it goes first.
    delete peekWidget();
}

void
SI_DopeSheet::setLookFactory(LookFactory factory, bool rebuild)
{
    myFactory = std::move(factory);
    // Without rebuild, a look already made stays in use and the new factory waits until there is
    // none.
    if (rebuild)
    {
        myLook.reset();
        getPlaybackLook();
    }
}

SI_PlaybackLook *
SI_DopeSheet::getPlaybackLook()
{
    if (!myLook && myFactory)
    {
        myLook.reset(myFactory());
        // The base class gets a plain pointer; myLook keeps ownership.
        setLook(myLook.get());
    }
    return myLook.get();
}

void
SI_DopeSheet::setDisplayRange(int first, int last, bool refresh)
{
    if (last < first)
        std::swap(first, last);
    myFirst = first;
    myLast = last;
    if (refresh)
        redraw();
}

double
SI_DopeSheet::frameAt(int x, int width) const
{
    // Both ends are shown, so 1 to 100 is 100 frames.
    const int n = myLast - myFirst + 1;
    if (width <= 0 || n <= 0)
        return myFirst;
    // Range 1 to 100 over 500 pixels gives 5 pixels a frame, so x = 12 is floor(1 + 2.4) = 3. The
    // result is not clamped: x = -5 gives frame 0.
    return std::floor(myFirst + double(x) * n / width);
}

int
SI_DopeSheet::pixelOf(double frame, int width) const
{
    const int n = myLast - myFirst + 1;
    if (n <= 0)
        return 0;
    // The half frame aims at the centre: with the same range and width, frame 3 gives floor(2.5 x
    // 5) = 12, which frameAt turns back into 3.
    return int(std::floor((frame - myFirst + 0.5) * width / n));
}

void
SI_DopeSheet::setCurrentFrame(double frame, int)
{
    // Only stores the frame; a caller that wants it painted asks for the redraw.
    myCurrent = frame;
}

void
SI_DopeSheet::positionFrameIndicator(double frame, int)
{
    myCurrent = frame;
}

void
SI_DopeSheet::setByteOption(int index, unsigned char value)
{
    if (index >= 0 && index < int(sizeof(myBytes)))
        myBytes[index] = value;
}

unsigned char
SI_DopeSheet::getByteOption(int index) const
{
    return index >= 0 && index < int(sizeof(myBytes)) ? myBytes[index] : 0;
}

void
SI_DopeSheet::setDisplayBit(int bit, bool on)
{
    // Other bits are ignored, since a shift by a negative count or by the full width of the type
    // is undefined.
    if (bit >= 0 && bit < 32)
        myBits = on ? (myBits | (1u << bit)) : (myBits & ~(1u << bit));
}

bool
SI_DopeSheet::getDisplayBit(int bit) const
{
    return bit >= 0 && bit < 32 && (myBits >> bit & 1u);
}

void
SI_DopeSheet::setRMBMenu(std::vector<std::string> labels, std::vector<std::string> hotkeys,
                         std::vector<UI_Value *> values, int enable)
{
    myMenuLabels = std::move(labels);
    myMenuHotkeys = std::move(hotkeys);
    myMenuValues = std::move(values);
    // The labels set the length: the other lists are cut or padded to it, so one index serves all
    // three. A label without a value gets null, which pickMenuItem skips. The values are not owned
    // and must outlive their use here.
    myMenuHotkeys.resize(myMenuLabels.size());
    myMenuValues.resize(myMenuLabels.size(), nullptr);
    myMenuOn = enable != 0;
}

void
SI_DopeSheet::pickMenuItem(int i)
{
    if (!myMenuOn || i < 0 || i >= int(myMenuValues.size()) || !myMenuValues[size_t(i)])
        return;
    // Set before it is announced, so that whoever reacts to the change already reads 1.
    myMenuValues[size_t(i)]->setValue(1.0);
    myMenuValues[size_t(i)]->changed();
}

bool
SI_DopeSheet::isOnScreen() const
{
    const QWidget *w = peekWidget();
    return w && w->isVisible();
}

void
SI_DopeSheet::redraw()
{
    // Counts requests, not paints; Qt may merge several requests into one paint.
    ++myRedraws;
    UI_Feel::redraw();
}

void
SI_DopeSheet::doRender(RE_Render *r, int width, int height)
{
    if (SI_PlaybackLook *look = getPlaybackLook())
        look->render(r, 0, 0, short(width), short(height), nullptr);
}

QWidget *
SI_DopeSheet::makeWidget(QWidget *parent)
{
    return new DopeWidget(this, parent);
}
