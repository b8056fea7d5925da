#ifndef SIM_FIELDVISUALIZATION_H
#define SIM_FIELDVISUALIZATION_H

// Base of the field visualisations: an alternate representation of the
// field it is attached under, drawn as one guide shared by every root data
// that shows it.  The scalar, matrix and index kinds share their guide
// parameters and their build; a small record of each kind says where its
// parameters differ.

#include "PRM_Template.h"
#include "SIM_DataUtils.h"
#include "SIM_DopDescription.h"
#include "SIM_OptionsUser.h"
#include "UT_BoundingBox.h"
#include "sim_FieldGuide.h"

#include <functional>

class GU_Detail;
class GU_DetailHandle;
class SIM_Options;
class SIM_RawField;
class SIM_RawIndexField;

class SIM_FieldVisualization : public SIM_Data, public SIM_OptionsUser
{
public:
    // A kind of field visualisation: its node name and label, its data
    // type name, and where its guide parameters differ from the others'.
    struct GuideKind
    {
        const char *dopname;
        const char *english;
        const char *datatype;
        // "guideusebox", "guideuseboxhash", "guideusesmoke" rather than
        // "usebox", "useboxhash", "usesmoke".
        bool prefixed;
        // The integer "guideindex" in place of the float "guideiso".
        bool index;
        // A "guideinvert" toggle after it.
        bool invert;
        // A smoke toggle after that, and the smoke mode.
        bool smoke;
        // "guidevismode" offers "unique" after the four ramps and starts at it.
        bool uniquecolor;
    };
    // The description of a kind: no ordinary parameters, the guide
    // parameters in their order (the description keeps pointers to them).
    class GuideDescription
    {
    public:
        explicit GuideDescription(const GuideKind &kind);
        const SIM_DopDescription *get() const { return &myDescription; }

    private:
        PRM_Template myGuideTemplates[13];
        SIM_DopDescription myDescription;
    };

    // The field as the shared guide build sees it.
    struct GuideField
    {
        UT_BoundingBox box;
        // Cells per axis (the hash divisions and the iso-surface) and
        // voxel samples per axis (the plane mesh).
        int cellres[3];
        int voxelres[3];
        // The sample position of a voxel, and the plane's colour at a position.
        sim_FieldGuide::IndexToPos indexToPos;
        sim_FieldGuide::ColorAt colorAt;
        // Adds the smoke representation, coloured; the box colour is given.
        std::function<void(GU_Detail *, const UT_Vector3 &)> smoke;
        // The iso-surface density, and what hands it the field and the
        // options (true) or takes the field back (false).
        fpreal32 (*density)(const UT_Vector3 &) = nullptr;
        std::function<void(bool)> bindDensity;
    };

protected:
    // fieldtype: the data type of the field drawn; selectsobject: picking
    // the guide selects the object; kind: the kind whose guide the shared
    // build draws (null: the subclass builds its own).
    SIM_FieldVisualization(const SIM_DataFactory *factory, const char *fieldtype,
                           bool selectsobject, const GuideKind *kind = nullptr);
    ~SIM_FieldVisualization() override;

    void initializeSubclass() override;
    SIM_Guide *createGuideObjectSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    // Takes the parent as the field drawn; null when it is not of the type.
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    // The shared build of the kind's guide (nothing without a kind): smoke
    // when the kind has it, else the plane slice with "guideuseplane", else
    // the iso-surface; each with the box guide when the box toggle is on.
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    // The field drawn, for the shared build; false without one (or without
    // its voxels): no guide.
    virtual bool getGuideField(const SIM_RootData &root, const SIM_Options &options,
                               GuideField &field) const;

    // The field drawn, already cast to its type (the subclass casts the
    // pointer back); null before the representation is set up.
    const void *getVisualizedField() const { return myVisualizedField; }

    // The description of the kind, made on first use.
    template <const GuideKind &KIND> static const SIM_DopDescription *guideDescription()
    {
        static const GuideDescription theDescription(KIND);
        return theDescription.get();
    }
    // The resolutions of a raw field whose voxels exist.
    static void setGuideRes(const SIM_RawField &raw, GuideField &field);
    static void setGuideRes(const SIM_RawIndexField &raw, GuideField &field);

private:
    const char *myFieldType;
    const GuideKind *myKind;
    const void *myVisualizedField;
};

#endif
