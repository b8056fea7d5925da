#ifndef SIM_CONTAINERALT_H
#define SIM_CONTAINERALT_H

// A container that is an alternate representation of what holds it.

#include "SIM_Container.h"

class SIM_ContainerAlt : public SIM_Container
{
protected:
    // Made by the data factory only.
    explicit SIM_ContainerAlt(const SIM_DataFactory *factory);
    ~SIM_ContainerAlt() override;

    // Always derived from its parent.
    bool getIsAlternateRepresentationSubclass() const override { return true; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ContainerAlt)
};

#endif
