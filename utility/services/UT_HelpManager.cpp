/*
 * Keeps the help file's path and title and, on each openBrowser call, reads the file afresh and
 * passes its text to the installed function.
 */
#include "UT_HelpManager.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace
{
UT_HelpManager theHelpManager;
} // namespace

UT_HelpManager *UT_HelpManager::ourHelpManager = &theHelpManager;

void
UT_HelpManager::setHelpFile(const std::string &path, const std::string &title)
{
    myFile = path;
    myTitle = title;
}

bool
UT_HelpManager::openBrowser()
{
    myError.clear();
    if (myFile.empty())
    {
        myError = "no help file";
        return false;
    }
    std::ifstream in(myFile, std::ios::binary);
    if (!in)
    {
        myError = myFile + ": " + std::strerror(errno);
        return false;
    }
    std::string text(MAX_HELP_BYTES, '\0');
    in.read(&text[0], std::streamsize(text.size()));
    // A file shorter than the buffer sets eof and fail, so bad alone counts as an error; 300 bytes
    // read leave a text of 300.
    text.resize(size_t(in.gcount()));
    if (in.bad())
    {
        myError = myFile + ": read error";
        return false;
    }
    if (myBrowser)
        myBrowser(myTitle, text);
    return true;
}
