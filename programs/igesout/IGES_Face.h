#ifndef IGES_FACE_H
#define IGES_FACE_H

#include "IGES_Entity.h"
#include "GD_Face.h"

#include <vector>

class GD_Detail;

// The base of every curve-like entity: builds profile curves in a
// surface's parameter space and reports each piece's parameter range.
class IGES_Face : public IGES_Entity
{
public:
    explicit IGES_Face(IGES_File *file) : IGES_Entity(file) {}

    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void applyColor(GU_Detail *gdp) override;
    bool isCurve() const override { return true; }

    // A new list of the profile curves made (the caller deletes the list,
    // not the curves), or null.
    virtual std::vector<GD_Face *> *buildProfiles(GD_Detail *gdp);
    virtual int markForDeletion();
    virtual fpreal32 getStartParam(int piece) const;
    virtual fpreal32 getEndParam(int piece) const;

protected:
    // Puts the primitive into the file's delete group.
    int markPrimitiveForDeletion();
};

#endif
