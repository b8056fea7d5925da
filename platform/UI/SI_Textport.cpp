/*
 * Runs a command console. A line typed in the widget goes to enterLine, which calls the command
 * function and passes the echoed line with its output to addText; that trims the session text and
 * has the view show it. initApplication creates the window, so until it has run open does nothing
 * and added text is only stored.
 */
#include "SI_Textport.h"

#include "UI_Feel.h"
#include "UI_Manager.h"
#include "UI_Window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <sstream>

namespace
{
// Numbers the windows so that each port asks for its own name: textport.gad1, then textport.gad2.
int theTextportCount = 0;

// The session text above the command line.
class TextportFeel : public UI_Feel
{
public:
    explicit TextportFeel(SI_Textport *port) : myPort(port), myView(nullptr) {}

    void showText()
    {
        // myView is not cleared when Qt destroys the widget, but peekWidget then gives null, which
        // keeps the stale pointer from being used.
        if (!myView || !peekWidget())
            return;
        myView->setPlainText(QString::fromUtf8(myPort->getText().c_str()));
        // Replacing the text loses the scroll position, so the view is moved down to the newest
        // line.
        myView->verticalScrollBar()->setValue(myView->verticalScrollBar()->maximum());
    }

protected:
    QWidget *makeWidget(QWidget *parent) override
    {
        QWidget *w = new QWidget(parent);
        QVBoxLayout *box = new QVBoxLayout(w);
        box->setContentsMargins(0, 0, 0, 0);
        myView = new QPlainTextEdit(w);
        myView->setReadOnly(true);
        myView->setMinimumSize(480, 240);
        QLineEdit *line = new QLineEdit(w);
        line->setObjectName("command");
        line->setFocusPolicy(Qt::StrongFocus);
        // Focus given to the container lands on the command line.
        w->setFocusProxy(line);
        box->addWidget(myView);
        box->addWidget(line);
        QObject::connect(line, &QLineEdit::returnPressed, [this, line] {
            const std::string text = line->text().toUtf8().constData();
            line->clear();
            myPort->enterLine(text);
        });
        showText();
        return w;
    }
    bool takesFocus() const override { return true; }

private:
    SI_Textport *myPort;
    QPlainTextEdit *myView;
};
} // namespace

SI_Textport::SI_Textport(int, int)
    : AP_Interface("textport"), myPrompt("-> "), myWindow(nullptr), myFeel(nullptr)
{
}

SI_Textport::~SI_Textport()
{
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

void
SI_Textport::initApplication(UI_Manager *uims, int, const char **)
{
    if (!uims || myWindow)
        return;
    myWindow = uims->getWindow(("textport.gad" + std::to_string(++theTextportCount)).c_str());
    myWindow->setTitle("Textport");
    TextportFeel *feel = new TextportFeel(this);
    myFeel = feel;
    myWindow->appendChild(feel);
}

void
SI_Textport::open(int state, int)
{
    if (!myWindow)
        return;
    if (state)
        myWindow->open();
    else
        myWindow->close();
}

bool
SI_Textport::isOpen() const
{
    return myWindow && myWindow->isOpen();
}

void
SI_Textport::addText(const std::string &text)
{
    myText += text;
    if (myText.size() > MAX_TEXT)
    {
        // Whole lines go from the front.
        size_t cut = myText.size() - MAX_TEXT;
        // The cut moves on to just after the next newline, so the first line kept is whole. If the
        // text is 10 bytes over and that newline is at index 14, 15 bytes go; with no newline from
        // there on, exactly 10 go.
        const size_t nl = myText.find('\n', cut);
        cut = nl == std::string::npos ? cut : nl + 1;
        myText.erase(0, cut);
    }
    if (myFeel)
        static_cast<TextportFeel *>(myFeel)->showText();
}

void
SI_Textport::enterLine(const std::string &line)
{
    std::ostringstream out, err;
    if (myCommand)
        myCommand(line, out, err);
    std::string text = myPrompt + line + "\n" + out.str();
    // Output without a final newline gets one, so the error text starts on its own line.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += err.str();
    addText(text);
}
