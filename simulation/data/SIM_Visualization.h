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

// The attributes a visualisation shows, each with its colour.
typedef UT_RefArray<simVisualizationItem> simVisualizationItemArray;

// An open two-point polygon from the point along the vector; the new
// primitive takes the colour at the offset.
void simCreateLine(GU_Detail *gdp, GEO_Point *from, const UT_Vector3 &dir, int coloroffset,
                   const UT_Vector3 &color);

class SIM_Visualization : public SIM_Data
{
protected:
    // Made by the data factory only.
    explicit SIM_Visualization(const SIM_DataFactory *factory);
    ~SIM_Visualization() override;

    // The guide: one per object, rebuilt at every time; built from the object's geometry at t (s),
    // placed by its geometry transform; nothing without geometry.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    // The drawing passes, each over the items its getter gives (nothing when it gives none):
    // lines from the points along the vector attributes (times scale, m per unit of the
    // attribute) and the quaternions' axes.
    virtual void renderPointAttribs() const;
    virtual void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    virtual void getPointQuaternionAttribs(simVisualizationItemArray &items,
                                           UT_Vector3Array &axes, fpreal32 &scale) const;
    // Offset triangle pairs coloured by the triangles' float attributes (times scale).
    virtual void renderPrimAttribs() const;
    virtual void getPrimFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    // Highlights on the edges by the vertices' float attributes (times scale).
    virtual void renderVertexAttribs() const;
    virtual void getEdgeFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const;
    virtual void highlightEdge(const GEO_PrimPoly *poly, int edge, const UT_Vector3 &color) const;
    // The object's impacts as ticks, or as vectors of the impulse times the scale (m per N s).
    virtual void renderImpacts() const;
    // What renderImpacts draws (by default nothing): whether to, the colour, the scale (m per
    // N s, or m when not by impulse), whether by impulse, as vectors, and every substep's.
    virtual bool getShowImpacts() const { return false; }
    virtual UT_Vector3 getImpactColor() const { return UT_Vector3(0, 0, 0); }
    virtual fpreal32 getImpactScale() const { return 1.0f; }
    virtual bool getImpactScaleByImpulse() const { return true; }
    virtual bool getImpactShowAsVector() const { return false; }
    virtual bool getShowSubstepImpacts() const { return false; }

    // Valid only during one guide build.
    // The guide options, the object's geometry and the guide being built with its colour
    // attribute, the object, the transform and the time (s).
    mutable const SIM_Options *guideOptions;
    mutable const GU_Detail *sourceGeometry;
    mutable GU_Detail *guideGeometry;
    mutable int guideColorOffset;
    mutable const SIM_Object *guideObject;
    mutable UT_DMatrix4 *guideTransform;
    mutable const SIM_Time *guideTime;
};

#endif
