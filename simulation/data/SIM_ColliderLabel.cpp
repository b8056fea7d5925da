/*
 * Supplies the parameter description for a collider label and reads the label back from the
 * options. The description is built on the first call and then kept, so its address stays valid
 * for later callers.
 */
#include "SIM_ColliderLabel.h"

#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "UT_OptionEntryImpl.h"

SIM_ColliderLabel::SIM_ColliderLabel(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_ColliderLabel::~SIM_ColliderLabel() {}

const SIM_DopDescription *
SIM_ColliderLabel::getColliderLabelDopDescription()
{
    // The empty template at the end marks where the parameter list stops.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMcolliderlabelName, &SIMcolliderlabelDefault,
                     &SIMcolliderlabelMenu),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "colliderlabel", "Collider Label",
                                                   "Colliders", "SIM_ColliderLabel",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ColliderLabel, SIM_Data, "Collider Label",
                       getColliderLabelDopDescription())

const char *
SIM_ColliderLabel::getColliderLabelText() const
{
    const UT_OptionEntry *e = getOptions().getOptionEntry("colliderlabel");
    // The type is checked before the cast, because static_cast does no check of its own and
    // another kind of entry would be read as a string.
    if (!e || e->getType() != UT_OPTION_STRING)
        return nullptr;
    return static_cast<const UT_OptionString *>(e)->getValue().buffer();
}
