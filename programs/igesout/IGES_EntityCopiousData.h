/*
 * Carries a polyline in one of two roles: points read from a record and waiting to be built, or an
 * existing face to be written out.
 */
#ifndef IGES_ENTITYCOPIOUSDATA_H
#define IGES_ENTITYCOPIOUSDATA_H

#include "IGES_Face.h"
#include "UT_Vector3.h"

#include <vector>

class GEO_Face;

// Copious data (type 106): polylines, read into polygons and written
// from them.
class IGES_EntityCopiousData : public IGES_Face
{
public:
    IGES_EntityCopiousData(IGES_File *file, const GEO_Face *src = nullptr);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void writeParameters() override;
    int markForDeletion() override { return markPrimitiveForDeletion(); }
    const std::vector<UT_Vector3> &getPoints() const { return myPoints; }

private:
    const GEO_Face *mySource;
    // Kept as read; buildGeometry() passes each one through transformPoint().
    std::vector<UT_Vector3> myPoints;
};

#endif
