/*
 * Provides the type data for colliding relationships: a priority held as an option and a collider
 * looked up among the sub-data. The description supplies the priority parameter, and the macro at
 * the end ties it to the data type.
 */
#include "SIM_RelationshipCollide.h"

#include "PRM_Template.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_RelationshipCollide::SIM_RelationshipCollide(const SIM_DataFactory *factory)
    : SIM_RelationshipData(factory), SIM_OptionsUser(this)
{
}

SIM_RelationshipCollide::~SIM_RelationshipCollide() {}

const SIM_Collider *
SIM_RelationshipCollide::getCollider() const
{
    // Index 0 among the sub-data matching the collider type picks the first one.
    SIM_DataFilterByType colliders("SIM_Collider");
    SIM_DataFilterNone none;
    const SIM_Data *d = getNthConstSubData(nullptr, colliders, 0, nullptr, none);
    return static_cast<const SIM_Collider *>(castConstPointerToType(d, "SIM_Collider"));
}

const SIM_DopDescription *
SIM_RelationshipCollide::getCollideDopDescription()
{
    // The empty template ends the list, so further parameters must go before it. Both statics
    // outlive the call, which returns a pointer.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMpriorityName, &SIMpriorityDefault), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "colliderel", "Collide Relationship",
                                                   "Collide", "SIM_RelationshipCollide",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipCollide, SIM_RelationshipData, "Collide Relationship",
                       getCollideDopDescription())
