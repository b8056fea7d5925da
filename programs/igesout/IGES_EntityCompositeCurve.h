#ifndef IGES_ENTITYCOMPOSITECURVE_H
#define IGES_ENTITYCOMPOSITECURVE_H

#include "IGES_Face.h"

#include <vector>

// Composite curve (type 102): a chain of other curves; written from the
// pieces of a trim loop.
class IGES_EntityCompositeCurve : public IGES_Face
{
public:
    explicit IGES_EntityCompositeCurve(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void applyColor(GU_Detail *gdp) override;
    std::vector<GD_Face *> *buildProfiles(GD_Detail *gdp) override;
    int markForDeletion() override;
    fpreal32 getStartParam(int piece) const override;
    fpreal32 getEndParam(int piece) const override;
    void writeParameters() override;

    void addPiece(IGES_Entity *piece) { myPieces.push_back(piece); }
    int getNumPieces() const { return int(myPieces.size()); }

private:
    // The member entity when it exists, is a curve and is not this one.
    IGES_Face *member(int de) const;

    int myCount = 0;
    std::vector<int> myMembers;
    int myBuilt = 0;
    std::vector<fpreal32> myStartParams;
    std::vector<fpreal32> myEndParams;
    std::vector<IGES_Entity *> myPieces;
    bool myMarking = false;
};

#endif
