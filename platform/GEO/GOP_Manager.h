#ifndef GOP_MANAGER_H
#define GOP_MANAGER_H

#include <vector>

class GB_Group;
class GB_PointGroup;
class GB_PrimitiveGroup;
class GEO_Detail;

// Turns group patterns into groups of a detail.  A pattern is a list of
// words separated by spaces or commas, applied left to right:
//   name        the members of the detail's group of that name; * and ?
//               match any text / one character, so "*" alone is every
//               element and "piece*" every group starting with "piece"
//   N, N-M      element N, elements N to M (either order); with ":S" after
//               a range every S-th of them.  Only when numbers are allowed.
//   !word       the word's elements are taken away instead of added
//               (^word likewise)
// The result is an ad-hoc group that the manager owns: it is not one of
// the detail's groups and stays valid until destroyAdhocGroup or the
// manager's end, as long as the detail keeps its elements.
class GOP_Manager
{
public:
    GOP_Manager() = default;
    ~GOP_Manager();
    GOP_Manager(const GOP_Manager &) = delete;
    GOP_Manager &operator=(const GOP_Manager &) = delete;

    // Null for an empty pattern (the callers' "everything"), for no detail,
    // and, with strict set, when a name matches no group, a number lies out
    // of range or a word does not parse.  Otherwise words that match nothing
    // add nothing.  numok allows numbers; offset is subtracted from them
    // (numbers counted from offset); ordered is accepted for callers, the
    // members being kept in number order anyway.
    const GB_PrimitiveGroup *parsePrimitiveGroups(const char *pattern, const GEO_Detail *gdp,
                                                  int numok = 1, int ordered = 1,
                                                  bool strict = false, int offset = 0);
    const GB_PointGroup *parsePointGroups(const char *pattern, const GEO_Detail *gdp,
                                          int numok = 1, int ordered = 1, bool strict = false,
                                          int offset = 0);

    // Deletes an ad-hoc group of this manager; false for any other group.
    bool destroyAdhocGroup(const GB_Group *group);
    void destroyAdhocGroups();

    // True when the text matches the pattern of * and ? wildcards.
    static bool matchWild(const char *pattern, const char *text);

private:
    bool parse(const char *pattern, const GEO_Detail *gdp, bool points, int numok, bool strict,
               int offset, GB_Group &out);

    std::vector<GB_Group *> myAdhoc;
};

#endif
