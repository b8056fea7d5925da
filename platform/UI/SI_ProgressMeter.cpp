/*
 * Draws a bar filled in proportion to one value, with another value's text over it. The nested
 * widget keeps no copy of that state: each paint reads the meter's values again, so a redraw is
 * enough to bring it up to date. The widget holds a plain pointer to the meter, which must still
 * exist whenever it paints.
 */
#include "SI_ProgressMeter.h"

#include "RE_Render.h"
#include "UI_Value.h"

#include <QPainter>
#include <QWidget>

namespace
{
class MeterWidget : public QWidget
{
public:
    MeterWidget(SI_ProgressMeter *meter, QWidget *parent) : QWidget(parent), myMeter(meter) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect all = rect().adjusted(0, 0, -1, -1);
        p.fillRect(rect(), QColor(60, 60, 64));
        // Without a progress value the bar is empty. A value of 1.5 is cut to 1 and -0.2 to 0, so
        // the fill stays inside the widget.
        double f = myMeter->getProgressValue() ? myMeter->getProgressValue()->getFloat() : 0;
        f = f < 0 ? 0 : f > 1 ? 1 : f;
        float r, g, b;
        RE_Render::getConstantColor(myMeter->getColor()).getRGB(&r, &g, &b);
        p.fillRect(QRectF(0, 0, f * width(), height()), QColor::fromRgbF(r, g, b));
        p.setPen(myMeter->getBorderType() == 14 ? QColor(200, 200, 200) : QColor(20, 20, 20));
        p.drawRect(all);
        if (myMeter->getTextValue())
        {
            p.setPen(Qt::white);
            p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromUtf8(myMeter->getTextValue()->getString().c_str()));
        }
    }

private:
    SI_ProgressMeter *myMeter;
};
} // namespace

SI_ProgressMeter::SI_ProgressMeter(UI_Value *progress, UI_Value *text, int borderType, int color)
    : myProgress(progress), myText(text), myBorder(borderType), myColor(color)
{
    // Either value's refresh or change redraws the bar.
    setValue(progress);
    // setValue registers the progress value only, so the text value needs its own registration,
    // which the destructor undoes.
    if (myText)
        myText->addFeel(this);
}

SI_ProgressMeter::~SI_ProgressMeter()
{
    if (myText)
        myText->removeFeel(this);
}

QWidget *
SI_ProgressMeter::makeWidget(QWidget *parent)
{
    return new MeterWidget(this, parent);
}
