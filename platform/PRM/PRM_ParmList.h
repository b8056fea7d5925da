#ifndef PRM_PARMLIST_H
#define PRM_PARMLIST_H

// A node's parameters: one PRM_Parm per template of a list (up to its
// terminator), in template order.  Lookup by token is exact; when two
// templates share a token the first wins.

class PRM_Parm;
class PRM_Template;

class PRM_ParmList
{
public:
    // A null list makes an empty parameter list.  The templates are
    // borrowed and must outlive the list.
    explicit PRM_ParmList(const PRM_Template *templates);
    ~PRM_ParmList();

    PRM_ParmList(const PRM_ParmList &) = delete;
    PRM_ParmList &operator=(const PRM_ParmList &) = delete;

    const PRM_Template *getTemplates() const { return myTemplates; }
    int getEntries() const { return myCount; }

    // By index (null outside 0 .. getEntries() - 1) or token (null when
    // absent).
    PRM_Parm *getParmPtr(int index) const;
    PRM_Parm *getParmPtr(const char *token) const;
    // The index of the parameter with the token; -1 when absent.
    int getParmIndex(const char *token) const;

private:
    const PRM_Template *myTemplates;
    PRM_Parm **myParms;
    int myCount;
};

#endif
