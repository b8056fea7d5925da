#ifndef UT_INFOTREE_H
#define UT_INFOTREE_H

// Information for display: column headings and rows of texts.

#include "UT_StringArray.h"
#include "ut_PropertyRow.h"

#include <memory>
#include <vector>

class UT_InfoTree
{
public:
    explicit UT_InfoTree(const char *name = nullptr);
    ~UT_InfoTree();

    UT_InfoTree(const UT_InfoTree &) = delete;
    UT_InfoTree &operator=(const UT_InfoTree &) = delete;

    const char *getName() const { return myName.nonNullBuffer(); }

    // A width below 0 leaves the width to the display.
    void addColumnHeading(const char *name, fpreal32 width);
    int getNumColumns() const { return myHeadings.entries(); }
    const char *getColumnHeading(int i) const;
    fpreal32 getColumnWidth(int i) const;

    // A new row holding the given texts that are not null; the tree owns it.
    ut_PropertyRow *addProperties(const char *v0, const char *v1 = nullptr,
                                  const char *v2 = nullptr, const char *v3 = nullptr);
    int getNumRows() const { return (int)myRows.size(); }
    const ut_PropertyRow *getRow(int i) const;

private:
    UT_String myName;
    UT_StringArray myHeadings;
    std::vector<fpreal32> myWidths;
    std::vector<std::unique_ptr<ut_PropertyRow>> myRows;
};

#endif
