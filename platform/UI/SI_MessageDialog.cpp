/*
 * Writes messages and questions to standard error and, where a screen is available, shows them in
 * Qt message boxes. Messages stay open on their own and are remembered in a shared list until
 * closeAll; a question blocks until it is answered.
 */
#include "SI_MessageDialog.h"

#include "UI_Manager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace
{
// A QPointer turns null when Qt deletes its box, so boxes the user has closed leave harmless null
// entries until closeAll. The list is never freed, so it stays usable during static destruction.
std::vector<QPointer<QMessageBox>> &
shown()
{
    static std::vector<QPointer<QMessageBox>> *list = new std::vector<QPointer<QMessageBox>>;
    return *list;
}

void
log(const char *text, const char *detail, const char *title)
{
    std::fprintf(stderr, "%s: %s\n", title && *title ? title : "message", text ? text : "");
    if (detail && *detail)
        std::fprintf(stderr, "%s\n", detail);
}

QMessageBox::Icon
iconFor(int type)
{
    switch (type)
    {
    case UI_Manager::PROMPT:
        return QMessageBox::Question;
    case UI_Manager::WARNING:
        return QMessageBox::Warning;
    case UI_Manager::ERROR:
    case UI_Manager::FATAL:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

QMessageBox *
makeBox(const char *text, int type, const char *detail, const char *title)
{
    QMessageBox *box = new QMessageBox;
    box->setIcon(iconFor(type));
    box->setWindowTitle(QString::fromUtf8(title ? title : ""));
    box->setText(QString::fromUtf8(text ? text : ""));
    if (detail && *detail)
        box->setInformativeText(QString::fromUtf8(detail));
    return box;
}
} // namespace

// On the offscreen and minimal platforms nobody could press a button, and a prompt would wait
// forever.
bool
SI_MessageDialog::canShow()
{
    return UI_Manager::getManager() && QApplication::instance() &&
           QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal";
}

void
SI_MessageDialog::openMessage(const char *text, int type, const char *detail, const char *title)
{
    log(text, detail, title);
    if (!canShow())
        return;
    QMessageBox *box = makeBox(text, type, detail, title);
    // Closing the window deletes the box, as no caller keeps it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    shown().push_back(box);
}

void
SI_MessageDialog::closeAll()
{
    for (QPointer<QMessageBox> &box : shown())
        delete box.data();
    shown().clear();
}

int
SI_MessageDialog::openPrompt(const char *text, const char *const *buttons, int type, int defaultChoice,
                             const char *detail, const char *title)
{
    log(text, detail, title);
    if (!canShow())
        return defaultChoice;
    QMessageBox *box = makeBox(text, type, detail, title);
    std::vector<QPushButton *> added;
    // All buttons share one role, so the answer is found by comparing button pointers, not from
    // the result of exec(). With no buttons Qt adds its own, which matches none, and the default
    // is answered.
    for (int i = 0; buttons && buttons[i]; ++i)
        added.push_back(box->addButton(QString::fromUtf8(buttons[i]), QMessageBox::AcceptRole));
    // An index out of range only leaves the choice of default button to Qt; it is still returned
    // when no listed button was pressed.
    if (defaultChoice >= 0 && defaultChoice < int(added.size()))
        box->setDefaultButton(added[size_t(defaultChoice)]);
    // Runs a nested event loop, so timers and other windows go on working meanwhile.
    box->exec();
    int answer = defaultChoice;
    for (size_t i = 0; i < added.size(); ++i)
        if (box->clickedButton() == added[i])
            answer = int(i);
    delete box;
    return answer;
}
