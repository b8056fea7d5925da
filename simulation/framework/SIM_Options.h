#ifndef SIM_OPTIONS_H
#define SIM_OPTIONS_H

// The option set of a data item: an operator option table that reports
// every change of a value to the mix-in that owns it.

#include "OP_Options.h"

class GB_Attribute;
class GEO_Point;
class SIM_OptionsUser;

class SIM_Options : public OP_Options
{
public:
    // An empty set with no owner, or one that reports changes to its owner.
    SIM_Options();
    explicit SIM_Options(SIM_OptionsUser *owner);
    // No owner; the values are copied.
    SIM_Options(const SIM_Options &src);
    ~SIM_Options() override;

    // Copies the values and keeps this set's owner.
    SIM_Options &operator=(const SIM_Options &src);

    // The owner told of changes (null: none).
    SIM_OptionsUser *getOwner() const { return myOwner; }

    // Sets the option named by the attribute from the point's value at the
    // byte offset, by the attribute's type and size.
    void setOptionFromPointAttribute(const GEO_Point &point, const GB_Attribute &attrib,
                                     int offset);

    // Passes a change on to the owner.
    void optionChanged(const char *name) override;

private:
    SIM_OptionsUser *myOwner;
};

#endif
