#ifndef SI_FILEHISTORYMENU_H
#define SI_FILEHISTORYMENU_H

// A menu of the files opened lately of one history type (the most recent
// first); choosing an entry sets the value to its index and announces it.

#include "UI_StringList.h"

#include <string>

class SI_FileHistoryMenu : public UI_StringList
{
public:
    SI_FileHistoryMenu(int type, bool showFullPaths);
    const char *className() const override { return "SI_FileHistoryMenu"; }

    int getType() const { return myType; }
    // Fills the entries from the history again.
    void update();
    // The file of an entry ("" when there is none).
    std::string getFile(int index) const;

private:
    int myType;
    bool myFullPaths;
};

#endif
