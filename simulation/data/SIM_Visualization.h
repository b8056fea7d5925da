#ifndef SIM_VISUALIZATION_H
#define SIM_VISUALIZATION_H

// Base of the solver visualisations: a subclass names the attributes to
// show (with colours and scales) and how impacts look; the base draws them
// into the guide as lines from points, offset triangle pairs, edge
// highlights and impact ticks or vectors.

#include "SIM_Data.h"
#include "SIM_Time.h"
#include "UT_RefArray.h"
#include "UT_Vector3Array.h"
#include "simVisualizationItem.h"

class GEO_Point;
class GEO_PrimPoly;
class GU_Detail;
class SIM_Object;

typedef UT_RefArray<simVisualizationItem> simVisualizationItemArray;

// An open two-point polygon from the point along the vector; the new
// primitive takes the colour at the offset.
void simCreateLine(GU_Detail *gdp, GEO_Point *from, const UT_Vector3 &dir, int coloroffset,
                   const UT_Vector3 &color);

class SIM_Visualization : public SIM_Data
{
protected:
    explicit SIM_Visualization(const SIM_DataFactory *factory);
    ~SIM_Visualization() override;

    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    virtual void renderPointAttribs() const;
    virtual void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    virtual void getPointQuaternionAttribs(simVisualizationItemArray &items,
                                           UT_Vector3Array &axes, fpreal32 &scale) const;
    virtual void renderPrimAttribs() const;
    virtual void getPrimFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    virtual void renderVertexAttribs() const;
    virtual void getEdgeFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    virtual void highlightEdge(const GEO_PrimPoly *poly, int edge, const UT_Vector3 &color) const;
    virtual void renderImpacts() const;
    virtual bool getShowImpacts() const { return false; }
    virtual UT_Vector3 getImpactColor() const { return UT_Vector3(0, 0, 0); }
    virtual fpreal32 getImpactScale() const { return 1.0f; }
    virtual bool getImpactScaleByImpulse() const { return true; }
    virtual bool getImpactShowAsVector() const { return false; }
    virtual bool getShowSubstepImpacts() const { return false; }

    // Valid only during one guide build.
    mutable const SIM_Options *guideOptions;
    mutable const GU_Detail *sourceGeometry;
    mutable GU_Detail *guideGeometry;
    mutable int guideColorOffset;
    mutable const SIM_Object *guideObject;
    mutable UT_DMatrix4 *guideTransform;
    mutable const SIM_Time *guideTime;
};

#endif
