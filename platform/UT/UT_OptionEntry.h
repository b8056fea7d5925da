#ifndef UT_OPTIONENTRY_H
#define UT_OPTIONENTRY_H

// One typed option value.  The concrete kinds are the UT_OptionEntryImpl
// instances (UT_OptionEntryImpl.h).  Entries come from one process-wide
// small-object pool (not locked: make and free them on one thread at a
// time); whoever is handed a new entry owns it and deletes it.

#include "UT_OptionType.h"
#include "UT_SmallObject.h"

class UT_OptionEntry
    : public UT_SmallObject<UT_OptionEntry, true, 1024, false, 128>
{
public:
    UT_OptionEntry() = default;
    virtual ~UT_OptionEntry();

    virtual UT_OptionType getType() const = 0;
    // A new entry of the same type and value.
    virtual UT_OptionEntry *clone() const = 0;

    // Heap bytes of the entry: the object and what it owns.
    int64 getMemoryUsage() const;

protected:
    UT_OptionEntry(const UT_OptionEntry &) = default;
    UT_OptionEntry &operator=(const UT_OptionEntry &) = default;
};

#endif
