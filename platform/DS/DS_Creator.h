#ifndef DS_Creator_h
#define DS_Creator_h

// Writes dialog scripts. The grouping setting is process-wide: with the
// old (simplified) grouping, parameters are grouped only by the group
// size, not by their folder hints.
class DS_Creator
{
public:
    DS_Creator();
    virtual ~DS_Creator();

    static void setUseOldGrouping(bool old);
    static bool getUseOldGrouping();
};

#endif
