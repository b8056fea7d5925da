/*
 * Prepares the detail a sphere tree samples: it read-locks the geometry, swaps in a polygon copy
 * when the options ask for one, and looks up the attribute that disables points. The lock is held
 * until the destructor, so pointers into the detail are valid just as long as the object.
 */
#include "RBD_SphereTreeGeometry.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Options.h"
#include "UT_Vector2.h"

RBD_SphereTreeGeometry::RBD_SphereTreeGeometry(const SIM_Geometry *geometry,
                                               const SIM_Options &options,
                                               const char *disableName)
    : myLocked(nullptr), myConverted(nullptr), myDetail(nullptr), myTransform(1.0),
      myIntOffset(-1), myFloatOffset(-1)
{
    if (!geometry)
        return;
    myHandle = geometry->getGeometry();
    if (myHandle.isNull())
        return;
    myLocked = myHandle.readLock();
    myDetail = myLocked;
    if (!myDetail)
        return;
    if (options.getOptionB("polyconvert"))
    {
        bool allPolygons = true;
        for (int i = 0; i < myDetail->primitives().entries() && allPolygons; ++i)
            allPolygons = (myDetail->primitives()(i)->getPrimitiveId() & GEOPRIMPOLY) != 0;
        if (!allPolygons)
        {
            // The locked detail is read-only, so the conversion works on a copy owned by this
            // object.
            myConverted = new GU_Detail();
            myConverted->duplicate(*myDetail);
            GU_ConvertParms parms;
            parms.setFromType(GEOPRIMALL);
            parms.setToType(GEOPRIMPOLY);
            const UT_Vector2 lod = options.getOptionV2("polylod");
            parms.setLOD(lod.x(), lod.y(), parms.lodTrim);
            parms.preserveGroups = 0;
            myConverted->convert(parms);
            // Reached just for a converted copy: a detail made of polygons alone keeps its larger
            // polygons even with "triangulate" on.
            if (options.getOptionB("triangulate"))
                myConverted->convex(3);
            myDetail = myConverted;
        }
    }
    geometry->getTransform(myTransform);
    // Looked up in the final detail, because isDisabled applies the offsets to that detail's
    // points.
    myIntOffset = myDetail->pointAttribs().getOffset(disableName, 4, GB_ATTRIB_INT);
    myFloatOffset = myDetail->pointAttribs().getOffset(disableName, 4, GB_ATTRIB_FLOAT);
}

RBD_SphereTreeGeometry::~RBD_SphereTreeGeometry()
{
    delete myConverted;
    if (myLocked)
        myHandle.unlock(myLocked);
}

bool
RBD_SphereTreeGeometry::isDisabled(const GEO_Point &point, int intOffset, int floatOffset)
{
    // Either attribute can disable the point: an integer other than 0, or a float from 0.5 up, so
    // 0.4 leaves it enabled.
    if (intOffset >= 0 && *point.castAttribData<int32>(intOffset) != 0)
        return true;
    return floatOffset >= 0 && *point.castAttribData<fpreal32>(floatOffset) >= 0.5f;
}
