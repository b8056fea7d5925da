#ifndef LSANSYSTEMLIBRARIES_H
#define LSANSYSTEMLIBRARIES_H

// Leak checking passes over what the system font and message-bus
// libraries Qt loads keep for the life of the process.  Include in one
// file of each test executable that draws with Qt.

extern "C" const char *
__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

#endif
