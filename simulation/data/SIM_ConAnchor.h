#ifndef SIM_CONANCHOR_H
#define SIM_CONANCHOR_H

// One end of a constraint.  Object-bound anchors cache the object they
// were initialised with for the engine's current time only; every other
// value lives in the options.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Time.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

class GEO_Point;
class GU_Detail;
class GU_DetailHandle;
class SIM_Object;
class SIM_Options;
class SIM_Relationship;

class SIM_ConAnchor : public SIM_Data, public SIM_OptionsUser
{
public:
    // Whether the anchor still has to be set up from its object (initAnchor does it, null for
    // none).
    bool getNeedsInit() const { return getNeedsInitSubclass(); }
    void initAnchor(const SIM_Object *object) { initAnchorSubclass(object); }
    // Draws the anchor at time t (s) into gdh.
    void buildAnchorGuideGeometry(const SIM_Options &options, const GU_DetailHandle &gdh,
                                  const SIM_Relationship &rel, const SIM_Time &t) const
    {
        buildAnchorGuideGeometrySubclass(options, gdh, rel, t);
    }
    // The object name or id the anchor is bound to; false for an anchor bound to none.
    bool getObjectSpecification(UT_String &spec) const
    {
        return getObjectSpecificationSubclass(spec);
    }
    // The object set in the engine's current step, as the engine sees it
    // at t; null when it was set in another step or never.
    const SIM_Object *getReferencedObject(const SIM_Time &t) const;
    // Remembers the object for the engine's current step.
    void setReferencedObject(const SIM_Object *object);

    // The projections of the constraint types on a direction d (already
    // normalised): 1 plane, 2 line, 3 point, anything else free.
    static void getConDOFFilters(int condof, const UT_Vector3 &d, UT_Matrix3 &con,
                                 UT_Matrix3 &uncon);
    // The "condir" option normalised where that is possible.
    UT_Vector3 getConDir() const;
    // The guide radius (m) and colour from the guide options.
    static fpreal32 guideRadius(const SIM_Options &options);
    static UT_Vector3 guideColor(const SIM_Options &options);

    // The geometry point nearest to a position in the object's position
    // space, -1 without geometry.
    static int findNearestPoint(const SIM_Object &object, const UT_Vector3 &local);
    // The point whose integer attribute (named, or "id" when empty) holds
    // the id, -1 when none; and the id that a point carries, -1 when none.
    static int findPointWithId(const SIM_Object *object, const UT_String &attrib, int id);
    static int findIdOfPoint(const SIM_Object *object, const UT_String &attrib, int ptnum);
    // The point of this anchor's "pointid" in its "idattribname", and the
    // storing of a point's id there, through the object at the engine's
    // current time.
    int getPointById() const;
    void setPointById(int ptnum);

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchor(const SIM_DataFactory *factory);
    ~SIM_ConAnchor() override;

    // The hooks an anchor type overrides: whether it still needs initAnchor (false by default),
    // taking its object and turning a world position into its own parameters (nothing by default),
    // drawing its guide at t (s) (nothing by default), and the pattern of the object it names
    // (false by default: none).
    virtual bool getNeedsInitSubclass() const;
    virtual void initAnchorSubclass(const SIM_Object *object);
    virtual void buildAnchorGuideGeometrySubclass(const SIM_Options &options,
                                                  const GU_DetailHandle &gdh,
                                                  const SIM_Relationship &rel,
                                                  const SIM_Time &t) const;
    virtual bool getObjectSpecificationSubclass(UT_String &spec) const;

    // Copies the options, and the object found and the time it was looked up at.
    void makeEqualSubclass(const SIM_Data *source) override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchor)

    // The object the anchor was last resolved to (null: none) and when (s).
    const SIM_Object *myReferencedObject;
    SIM_Time myReferenceTime;
};

// A sphere primitive through the transform at the point, in the colour.
void simCreateSphere(GU_Detail *gdp, GEO_Point *pt, const UT_Matrix4 &xform, int cdoffset,
                     const UT_Vector3 &color);

#endif
