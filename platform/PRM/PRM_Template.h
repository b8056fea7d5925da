#ifndef PRM_TEMPLATE_H
#define PRM_TEMPLATE_H

// The description of one parameter: type, number of components, name,
// defaults (one per component, or null: zero and the empty text), menu,
// range, change callback, spare data, group, help and disable rules.  All
// pointers are borrowed: templates point at statics.  A data type declares
// its parameters as an array ended by a terminator template:
//
//     static PRM_Template theTemplates[] = {
//         PRM_Template(PRM_FLT_J, 1, &SIMactiveName, PRMoneDefaults, 0, &PRMsofttoggleRange),
//         PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, 0, 0, 0,
//                      &PRM_SpareData::unitsLength),
//         PRM_Template()
//     };

#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Type.h"

class PRM_ChoiceList;
class PRM_DisableList;
class PRM_Range;
class PRM_SpareData;
class PRM_Template;

// Called after a user changes the parameter: data is the owner, index the
// component; returns nonzero to refresh the dialog.
typedef int (*PRM_Callback)(void *data, int index, fpreal64 time, const PRM_Template *tpl);

class PRM_Template
{
public:
    // The list terminator.
    constexpr PRM_Template()
        : PRM_Template(PRM_LIST_TERMINATOR, PRM_TYPE_NONE, PRM_EXPORT_NONE, 0, nullptr)
    {
    }
    constexpr PRM_Template(PRM_Type type, int vectorsize, const PRM_Name *name,
                           const PRM_Default *defaults = nullptr,
                           const PRM_ChoiceList *choices = nullptr, const PRM_Range *range = nullptr,
                           PRM_Callback callback = nullptr, const PRM_SpareData *spare = nullptr,
                           int group = 1, const char *help = nullptr,
                           const PRM_DisableList *disable = nullptr)
        : PRM_Template(type, PRM_TYPE_NONE, PRM_EXPORT_NONE, vectorsize, name, defaults, choices,
                       range, callback, spare, group, help, disable)
    {
    }
    constexpr PRM_Template(PRM_Type type, PRM_TypeExtended typeext, int vectorsize,
                           const PRM_Name *name, const PRM_Default *defaults = nullptr,
                           const PRM_ChoiceList *choices = nullptr, const PRM_Range *range = nullptr,
                           PRM_Callback callback = nullptr, const PRM_SpareData *spare = nullptr,
                           int group = 1, const char *help = nullptr,
                           const PRM_DisableList *disable = nullptr)
        : PRM_Template(type, typeext, PRM_EXPORT_NONE, vectorsize, name, defaults, choices, range,
                       callback, spare, group, help, disable)
    {
    }
    constexpr PRM_Template(PRM_Type type, PRM_Export exportlevel, int vectorsize,
                           const PRM_Name *name, const PRM_Default *defaults = nullptr,
                           const PRM_ChoiceList *choices = nullptr, const PRM_Range *range = nullptr,
                           PRM_Callback callback = nullptr, const PRM_SpareData *spare = nullptr,
                           int group = 1, const char *help = nullptr,
                           const PRM_DisableList *disable = nullptr)
        : PRM_Template(type, PRM_TYPE_NONE, exportlevel, vectorsize, name, defaults, choices, range,
                       callback, spare, group, help, disable)
    {
    }
    constexpr PRM_Template(PRM_Type type, PRM_TypeExtended typeext, PRM_Export exportlevel,
                           int vectorsize, const PRM_Name *name,
                           const PRM_Default *defaults = nullptr,
                           const PRM_ChoiceList *choices = nullptr, const PRM_Range *range = nullptr,
                           PRM_Callback callback = nullptr, const PRM_SpareData *spare = nullptr,
                           int group = 1, const char *help = nullptr,
                           const PRM_DisableList *disable = nullptr)
        : myType(type), myTypeExtended(typeext), myExportLevel(exportlevel),
          myVectorSize(vectorsize), myName(name), myDefaults(defaults), myChoices(choices),
          myRange(range), myCallback(callback), mySpare(spare), myGroup(group), myHelp(help),
          myDisable(disable)
    {
    }

    constexpr PRM_Type getType() const { return myType; }
    constexpr PRM_TypeExtended getTypeExtended() const { return myTypeExtended; }
    constexpr PRM_Export getExportLevel() const { return myExportLevel; }
    constexpr bool isTerminator() const { return myType.isTerminator(); }
    constexpr int getVectorSize() const { return myVectorSize; }

    constexpr const PRM_Name *getNamePtr() const { return myName; }
    // The name's token and label; null without a name.
    constexpr const char *getToken() const { return myName ? myName->getToken() : nullptr; }
    constexpr const char *getLabel() const { return myName ? myName->getLabel() : nullptr; }

    constexpr const PRM_Default *getFactoryDefaults() const { return myDefaults; }
    // The default of component i, or null when the template has none.
    constexpr const PRM_Default *getDefault(int i) const
    {
        return (myDefaults && i >= 0) ? myDefaults + i : nullptr;
    }
    // Component i's default number (0 without a default).
    constexpr fpreal64 getDefaultFloat(int i) const
    {
        return myDefaults && i >= 0 ? myDefaults[i].getFloat() : 0.0;
    }

    // Component i's default as an integer or menu index: the number
    // rounded, or, for an ordinal whose default text is a token of its
    // menu, that item's index.
    int64 getDefaultOrdinal(int i) const;

    constexpr const PRM_ChoiceList *getChoiceListPtr() const { return myChoices; }
    constexpr const PRM_Range *getRangePtr() const { return myRange; }
    constexpr PRM_Callback getCallback() const { return myCallback; }
    constexpr const PRM_SpareData *getSparePtr() const { return mySpare; }
    constexpr int getParmGroup() const { return myGroup; }
    constexpr const char *getHelpText() const { return myHelp; }
    constexpr const PRM_DisableList *getDisableList() const { return myDisable; }

    // The number of templates before the terminator (0 for null).
    static int countTemplates(const PRM_Template *list);
    // The index of the first template with the token, -1 when none.
    static int findTemplateIndex(const PRM_Template *list, const char *token);

private:
    PRM_Type myType;
    PRM_TypeExtended myTypeExtended;
    PRM_Export myExportLevel;
    int myVectorSize;
    const PRM_Name *myName;
    const PRM_Default *myDefaults;
    const PRM_ChoiceList *myChoices;
    const PRM_Range *myRange;
    PRM_Callback myCallback;
    const PRM_SpareData *mySpare;
    int myGroup;
    const char *myHelp;
    const PRM_DisableList *myDisable;
};

#endif
