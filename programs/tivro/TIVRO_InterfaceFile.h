#ifndef TIVRO_INTERFACEFILE_H
#define TIVRO_INTERFACEFILE_H

// The viewer's interface files (the window's, the dialogs', the help text):
// found along the general path, else in "corvane/" beside the program.

#include <string>

class AP_Interface;
class UI_Manager;

class TIVRO_InterfaceFile
{
public:
    enum Read
    {
        READ,
        UNOPENED,
        UNPARSED
    };

    // Where name is: true when found; else path is name itself.
    static bool find(const char *name, std::string &path);
    // Finds name and runs it as iface's interface script; path is where it
    // was looked for.
    static Read read(AP_Interface &iface, const char *name, std::string &path);
    // As read, telling uims (when there is one) of a file that could not
    // be read; true when it was.
    static bool load(AP_Interface &iface, const char *name, UI_Manager *uims);
};

#endif
