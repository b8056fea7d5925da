/*
 * Expands a pattern of attribute names into handles. Words work left to right on a local list of
 * names, and only the names left at the end are appended to the handle list, so a dropped
 * attribute never reaches it.
 */
#include "GOP_AttribListParse.h"

#include "GB_Attribute.h"
#include "GB_AttributeDict.h"
#include "GEO_AttributeHandleList.h"
#include "GEO_Detail.h"
#include "GOP_Manager.h"

#include <algorithm>
#include <string>
#include <vector>

int
GOP_AttribListParse::parseAttribList(const char *pattern, GEO_AttributeHandleList &list,
                                     GEO_AttributeOwner owner)
{
    GEO_Detail *gdp = list.getDetail();
    list.bindDetail(gdp);
    if (!gdp || !pattern)
        return 0;
    const GB_AttributeDict *dict = gdp->getAttribDict(owner);
    std::vector<std::string> names;
    std::string text(pattern);
    std::replace(text.begin(), text.end(), ',', ' ');
    size_t at = 0;
    while (at < text.size())
    {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        at = end;
        // Dropping affects only what earlier words found: with attributes N and Cd, "* ^N" leaves
        // Cd, while "^N *" leaves both.
        const bool drop = word[0] == '^';
        if (drop)
            word.erase(0, 1);
        for (int i = 0; i < dict->entries(); ++i)
        {
            const char *name = dict->getAttrib(i)->getName();
            if (!GOP_Manager::matchWild(word.c_str(), name))
                continue;
            // A name already found keeps its first place; one dropped and matched again goes to
            // the end.
            auto it = std::find(names.begin(), names.end(), name);
            if (drop && it != names.end())
                names.erase(it);
            else if (!drop && it == names.end())
                names.push_back(name);
        }
    }
    for (const std::string &n : names)
        list.appendAttribute(owner, n.c_str());
    return list.entries();
}
