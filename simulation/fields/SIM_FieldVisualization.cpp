#include "SIM_FieldVisualization.h"

#include "SIM_GuideShared.h"

SIM_FieldVisualization::SIM_FieldVisualization(const SIM_DataFactory *factory,
                                               const char *fieldtype, bool selectsobject)
    : SIM_Data(factory), SIM_OptionsUser(this), myFieldType(fieldtype),
      myVisualizedField(nullptr)
{
    if (selectsobject)
        setSelectionRepresentsObject(true);
}

SIM_FieldVisualization::~SIM_FieldVisualization() = default;

void
SIM_FieldVisualization::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    myVisualizedField = nullptr;
}

SIM_Guide *
SIM_FieldVisualization::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, false);
}

void
SIM_FieldVisualization::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    myVisualizedField = SIM_Data::castConstPointerToType(&parent, myFieldType);
}
