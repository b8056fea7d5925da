#ifndef GOP_ATTRIBLISTPARSE_H
#define GOP_ATTRIBLISTPARSE_H

#include "GEO_AttributeOwner.h"

class GEO_AttributeHandleList;

// Turns an attribute pattern into handles: words separated by spaces or
// commas, each a name with * and ? wildcards (GOP_Manager::matchWild), or
// ^word to drop what it matches from the list so far.  Attributes are
// listed in the order the words find them, each once; words that match
// nothing are ignored.
class GOP_AttribListParse
{
public:
    // Fills the list (bound to its detail; emptied first) from the
    // attributes of the class.  Returns the number of handles.
    static int parseAttribList(const char *pattern, GEO_AttributeHandleList &list,
                               GEO_AttributeOwner owner = GEO_POINT_DICT);
};

#endif
