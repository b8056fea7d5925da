/*
 * Treats a list of other curve entities as one curve. Reading keeps only the members' entity
 * numbers, and member() resolves them at each use. Building, colouring, profile making and
 * deletion pass the call on to the members, each nested call standing between enterBuild() and
 * leaveBuild() on the file. Writing uses a separate list, the pieces given to addPiece(), and not
 * the numbers that were read.
 */
#include "IGES_EntityCompositeCurve.h"

#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"

IGES_EntityCompositeCurve::IGES_EntityCompositeCurve(IGES_File *file) : IGES_Face(file)
{
    myTypeNum = 102;
    myForm = 0;
}

int
IGES_EntityCompositeCurve::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    in.readInt(myCount, -1);
    if (!readPointerList(in, myCount, myMembers))
        return -1;
    return finishParameters(in);
}

IGES_Face *
IGES_EntityCompositeCurve::member(int de) const
{
    IGES_Entity *e = myFile ? myFile->getEntity(de) : nullptr;
    // A curve that lists itself is dropped here, and isCurve() must hold before the downcast,
    // since static_cast checks nothing at run time.
    if (!e || e == this || !e->isCurve())
        return nullptr;
    return static_cast<IGES_Face *>(e);
}

int
IGES_EntityCompositeCurve::buildGeometry(GU_Detail *gdp)
{
    if (!isValid() || myBuilt || !beginBuild())
        return -1;
    const UT_Matrix4 *xf = getMatrix();
    for (int de : myMembers)
    {
        IGES_Face *m = member(de);
        // A member that cannot be resolved or entered is skipped, and the rest of the chain is
        // still built.
        if (!m || !myFile->enterBuild())
            continue;
        m->buildGeometry(gdp);
        myFile->leaveBuild();
        GEO_Primitive *prim = m->getPrimitive();
        // This entity's own matrix is applied on top of whatever position the member gave its
        // points while building.
        if (xf && prim && (prim->getPrimitiveId() & 0xf))
            for (int i = 0; i < prim->getVertexCount(); ++i)
                if (GEO_Point *pt = prim->getVertex(i).getPt())
                    pt->setPos(rowVecMult(pt->getPos(), *xf));
    }
    myBuilt = 1;
    endBuild();
    return 0;
}

void
IGES_EntityCompositeCurve::applyColor(GU_Detail *gdp)
{
    if (!myFile || myFile->getIgnoreColors() || !beginBuild())
        return;
    for (int de : myMembers)
    {
        IGES_Face *m = member(de);
        if (m && myFile->enterBuild())
        {
            m->applyColor(gdp);
            myFile->leaveBuild();
        }
    }
    endBuild();
}

std::vector<GD_Face *> *
IGES_EntityCompositeCurve::buildProfiles(GD_Detail *gdp)
{
    if (!isValid() || !beginBuild())
        return nullptr;
    std::vector<GD_Face *> *result = new std::vector<GD_Face *>;
    // Cleared so that a second call does not append its ranges behind those of the first.
    myStartParams.clear();
    myEndParams.clear();
    for (int de : myMembers)
    {
        IGES_Face *m = member(de);
        if (!m || !myFile->enterBuild())
            continue;
        std::vector<GD_Face *> *list = m->buildProfiles(gdp);
        myFile->leaveBuild();
        if (!list)
            continue;
        for (size_t i = 0; i < list->size(); ++i)
        {
            result->push_back((*list)[i]);
            // Both parameter lists grow in step with result, so one index serves all three. If the
            // first member gives 2 profiles and the second gives 1, the last has index 2 here but
            // index 0 in its own member.
            myStartParams.push_back(m->getStartParam(int(i)));
            myEndParams.push_back(m->getEndParam(int(i)));
        }
        // Only the vector is freed; its faces live on in result, whose vector the caller must
        // delete in turn.
        delete list;
        m->markForDeletion();
    }
    endBuild();
    return result;
}

int
IGES_EntityCompositeCurve::markForDeletion()
{
    if (myMarking)
        return 0;
    // Stops endless recursion when a chain reaches itself again through one of its members.
    myMarking = true;
    for (int de : myMembers)
    {
        IGES_Face *m = member(de);
        if (m && myFile->enterBuild())
        {
            m->markForDeletion();
            myFile->leaveBuild();
        }
    }
    myMarking = false;
    return 0;
}

fpreal32
IGES_EntityCompositeCurve::getStartParam(int piece) const
{
    return piece >= 0 && size_t(piece) < myStartParams.size() ? myStartParams[size_t(piece)] : 0;
}

fpreal32
IGES_EntityCompositeCurve::getEndParam(int piece) const
{
    return piece >= 0 && size_t(piece) < myEndParams.size() ? myEndParams[size_t(piece)] : 0;
}

void
IGES_EntityCompositeCurve::writeParameters()
{
    const int n = int(myPieces.size());
    myParmText->writeInt(102);
    myParmText->writeInt(n, n == 0);
    for (int i = 0; i < n; ++i)
        myParmText->writeInt(myPieces[size_t(i)]->getDENumber(), i == n - 1);
    myParmText->flushLine();
}
