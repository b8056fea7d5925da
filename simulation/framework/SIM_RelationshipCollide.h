#ifndef SIM_RELATIONSHIPCOLLIDE_H
#define SIM_RELATIONSHIPCOLLIDE_H

// The affector group collides with the group, with a collider priority and
// optionally an explicit collider as sub-data.

#include "SIM_OptionsUser.h"
#include "SIM_RelationshipData.h"

class SIM_Collider;

class SIM_RelationshipCollide : public SIM_RelationshipData, public SIM_OptionsUser
{
public:
    // The priority "priority": of several collide relationships between the same objects, the
    // highest decides.
    int getPriority() const { return (int)getOptions().getOptionI("priority"); }
    void setPriority(int p) { getOptions().setOptionI("priority", p); }
    // The first sub-data that is a collider, or null.
    const SIM_Collider *getCollider() const;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getCollideDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RelationshipCollide(const SIM_DataFactory *factory);
    ~SIM_RelationshipCollide() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RelationshipCollide)
};

#endif
