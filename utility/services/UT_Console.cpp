/*
 * Keeps a process-wide started flag; the first start also creates the settings object, and repeats
 * do nothing.
 */
#include "UT_Console.h"

#include "UT_EnvControl.h"

int UT_Console::theConsoleInitialized = 0;
bool UT_Console::theHasTextConsole = false;

void
UT_Console::initConsole()
{
    if (theConsoleInitialized)
        return;
    UT_EnvControl::getControl();
    theConsoleInitialized = 1;
}

void
UT_Console::terminateConsole()
{
    theConsoleInitialized = 0;
}
