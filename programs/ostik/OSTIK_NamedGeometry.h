#ifndef OSTIK_NAMEDGEOMETRY_H
#define OSTIK_NAMEDGEOMETRY_H

#include <string>

class GU_Detail;

// One entry of the program-wide table of loaded geometry: the geometry,
// the number of placed objects using it and its name.  The table maps a
// name to its newest entry; an entry leaves the table (only while the
// table still maps its name to it) and is deleted with its last user.
class OSTIK_NamedGeometry
{
public:
    // Registers geometry under the name (taking ownership); a newer entry
    // of a name hides the older one from later look-ups.
    static OSTIK_NamedGeometry *registerGeometry(GU_Detail *gdp, const char *name);
    static OSTIK_NamedGeometry *find(const char *name);
    // Adds a signed amount to the count; below 1 the entry is deleted.
    static void addReference(OSTIK_NamedGeometry *entry, int amount);
    // Deletes every entry still alive and empties the table.
    static void clearAll();

    GU_Detail *myGeometry;
    int myRefCount = 0;
    std::string myName;
    int myUVPrepared = 0;

private:
    OSTIK_NamedGeometry(GU_Detail *gdp, const char *name) : myGeometry(gdp), myName(name) {}
    ~OSTIK_NamedGeometry();
};

#endif
