#ifndef SIM_FIELDVISUALIZATION_H
#define SIM_FIELDVISUALIZATION_H

// Base of the field visualisations: an alternate representation of the
// field it is attached under, drawn as one guide shared by every root data
// that shows it.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_FieldVisualization : public SIM_Data, public SIM_OptionsUser
{
protected:
    // fieldtype: the data type of the field drawn; selectsobject: picking
    // the guide selects the object.
    SIM_FieldVisualization(const SIM_DataFactory *factory, const char *fieldtype,
                           bool selectsobject);
    ~SIM_FieldVisualization() override;

    void initializeSubclass() override;
    SIM_Guide *createGuideObjectSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    // Takes the parent as the field drawn; null when it is not of the type.
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The field drawn, already cast to its type (the subclass casts the
    // pointer back); null before the representation is set up.
    const void *getVisualizedField() const { return myVisualizedField; }

private:
    const char *myFieldType;
    const void *myVisualizedField;
};

#endif
