#ifndef GB_ELEMENTLIST_H
#define GB_ELEMENTLIST_H

class GB_Element;
class GB_Group;

// Base of a detail's point and primitive lists: a walk in number order over
// every element, or over the members of a group of the list's class.
class GB_ElementList
{
public:
    // The first element (member of the group, when given), null when none.
    GB_Element *rawHead(const GB_Group *group = nullptr) const;
    // The element after e (member of the group, when given), null at the end.
    GB_Element *rawNext(const GB_Element *e, const GB_Group *group = nullptr) const;

protected:
    GB_ElementList() = default;
    ~GB_ElementList() = default;
    GB_ElementList(const GB_ElementList &) = default;
    GB_ElementList &operator=(const GB_ElementList &) = default;

    virtual int rawEntries() const = 0;
    virtual GB_Element *rawEntry(int i) const = 0;

private:
    GB_Element *rawFind(int from, const GB_Group *group) const;
};

#endif
