/*
 * Keeps a path in step between the line edit, the stored string and the bound value: Enter goes
 * through setPath, and a change of the value comes back through valueChanged.
 */
#include "SI_FileChooser.h"

#include "UI_Manager.h"
#include "UI_Value.h"

#include <QLineEdit>

SI_FileChooser::SI_FileChooser(int, const char *label, int)
    : myLabel(label ? label : ""), myMask(1)
{
}

void
SI_FileChooser::setPath(const char *path)
{
    myPath = path ? path : "";
    // Setting the text moves the cursor to the end, so equal text is left alone.
    if (QLineEdit *e = qobject_cast<QLineEdit *>(peekWidget()))
        if (e->text().toStdString() != myPath)
            e->setText(QString::fromUtf8(myPath.c_str()));
    if (UI_Value *v = getValue())
    {
        v->setValue(myPath.c_str());
        v->changed();
    }
}

void
SI_FileChooser::valueChanged(UI_Value *value)
{
    // Does not go through setPath, which would announce the value again.
    myPath = value->getString();
    if (QLineEdit *e = qobject_cast<QLineEdit *>(peekWidget()))
        e->setText(QString::fromUtf8(myPath.c_str()));
}

QWidget *
SI_FileChooser::makeWidget(QWidget *parent)
{
    QLineEdit *e = new QLineEdit(QString::fromUtf8(myPath.c_str()), parent);
    e->setObjectName("path");
    e->setFocusPolicy(Qt::StrongFocus);
    e->setMinimumWidth(4 * UI_Manager::PIXELS_PER_UNIT);
    if (!myLabel.empty())
        e->setPlaceholderText(QString::fromUtf8(myLabel.c_str()));
    QObject::connect(e, &QLineEdit::returnPressed, [this, e] { setPath(e->text().toUtf8().constData()); });
    return e;
}
