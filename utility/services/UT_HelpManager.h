#ifndef UT_HELPMANAGER_H
#define UT_HELPMANAGER_H

// The program's help: a local text file it ships, shown by a browser the
// program installs (a function given the title and the text).  Opening
// only reads the file; nothing is run.

#include <functional>
#include <string>

class UT_HelpManager
{
public:
    typedef std::function<void(const std::string &title, const std::string &text)> Browser;
    // Help files are read up to this size.
    enum { MAX_HELP_BYTES = 1 << 20 };

    static UT_HelpManager *ourHelpManager;

    void setHelpFile(const std::string &path, const std::string &title);
    const std::string &getHelpFile() const { return myFile; }
    void setBrowser(Browser browser) { myBrowser = std::move(browser); }
    bool hasBrowser() const { return bool(myBrowser); }
    // Reads the help file and hands it to the browser; false, with the
    // reason in getError, when there is no file or it cannot be read.
    bool openBrowser();
    const std::string &getError() const { return myError; }

private:
    std::string myFile;
    std::string myTitle;
    std::string myError;
    Browser myBrowser;
};

#endif
