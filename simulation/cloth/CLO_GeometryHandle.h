#ifndef CLO_GEOMETRYHANDLE_H
#define CLO_GEOMETRYHANDLE_H

// Every cloth object of one solve merged into one world-space triangle
// geometry, with the maps between the objects' points and primitives and
// the merged ones, the edge table, the shared matrix pattern and the rest
// angles.  Built in the constructor; saveToOriginalGdps writes the merged
// state back into each object's "Geometry".

#include "GU_DetailHandle.h"
#include "SIM_ObjectArray.h"
#include "SIM_Time.h"
#include "SIM_Utils.h"
#include "UT_DMatrix4.h"
#include "UT_IntArray.h"
#include "UT_Pair.h"
#include "UT_RefArray.h"

#include <vector>

class CLO_FuseInfo;
class GEO_Primitive;
class GU_Detail;
class SIM_Object;
class UT_StringArray;

class CLO_GeometryHandle
{
public:
    // Copies objects, builds everything, and gives the caller back the
    // objects kept (those with geometry).  groups: optional primitive
    // group patterns per object.
    CLO_GeometryHandle(SIM_ObjectArray &objects, const SIM_Time &time,
                       const UT_StringArray *groups);
    virtual ~CLO_GeometryHandle();

    // Writes the merged points (positions, m, and attributes), primitives and vertices back into
    // each object's geometry; the energies (J), internal and external forces (N) and the fuse
    // map are kept or dropped as asked.
    void saveToOriginalGdps(bool energy, bool internalForces, bool externalForces,
                            bool fuseMap);

    // True when no object had geometry.
    bool isNull() const { return myObjects.entries() == 0; }
    // The objects kept, and their number.
    const SIM_ObjectArray &getObjects() const { return myObjects; }
    int getNumObjects() const { return (int)myObjects.entries(); }
    // The merged geometry (null when there is none).
    GU_Detail *getGdp() { return myGdp; }
    const GU_Detail *getGdp() const { return myGdp; }

    // The object's index among those kept, -1 when it is not one of them.
    int getObjId(const SIM_Object &object) const;
    // The object's points and primitives (0 for an index out of range).
    int getObjNumPoints(int obj) const;
    int getObjNumPrims(int obj) const;
    // The merged point and primitive of an object's point or primitive; -1 out of range.
    int getSimPointId(int obj, int pt) const;
    int getSimPrimId(int obj, int prim) const;
    // The object and primitive of a merged primitive, and of a merged point's first object
    // point; both -1 out of range.
    void getPrimIds(int simPrim, int &obj, int &prim) const;
    void getFirstPointIds(int simPt, int &obj, int &pt) const;
    // How many object points a merged point stands for (0 out of range), and which.
    int getNumFusedPoints(int simPt) const;
    const std::vector<UT_Pair<int, int>> &getPointList(int simPt) const
    {
        return myPointLists[(size_t)simPt];
    }

    // ---- edges ---------------------------------------------------------------
    // The object's edges (0 out of range), its k-th edge in the table (-1 out of range), and the
    // object and edge of a table entry (both -1 out of range).
    int getObjNumEdges(int obj) const;
    int getSimEdgeId(int obj, int k) const;
    void getEdgeIds(int edge, int &obj, int &id) const;
    // The edge table: its size and entry (no bounds check).
    int getNumEdges() const { return (int)myEdgeTable.entries(); }
    const sim_EdgeDataEntry &getEdge(int edge) const { return myEdgeTable(edge); }
    // A boundary edge (one face only).
    bool isEdgeTouchingOneFace(int edge) const;
    // Whether two entries join the same points, either way round.
    bool areEdgePointIdsSame(int e1, int e2) const;
    // Whether a neighbouring entry joins the same points (more than two faces), and whether this
    // entry is the first of such a run.
    bool isEdgeNonManifold(int edge) const;
    bool isEdgeFirstNonManifold(int edge) const;

private:
    CLO_GeometryHandle(const CLO_GeometryHandle &) = delete;
    CLO_GeometryHandle &operator=(const CLO_GeometryHandle &) = delete;

    struct clo_Source
    {
        GU_DetailHandle myInputHandle;
        GU_DetailHandle myCurrentHandle;
        const GU_Detail *myInput = nullptr;
        const GU_Detail *myCurrent = nullptr;
        UT_DMatrix4 myInputXform;
        UT_DMatrix4 myCurrentXform;
        bool myRefresh = false;
    };

    void initialize(const SIM_Time &time, const UT_StringArray *groups);
    void createMyGdp(const std::vector<clo_Source> &sources, CLO_FuseInfo &fuse,
                     const UT_StringArray *groups, std::vector<char> &needRestAngles);
    void setupFuseInfo(CLO_FuseInfo &fuse, const SIM_Time &time,
                       const std::vector<clo_Source> &sources);
    void initializeEdgeData();
    void initializeMatrixPattern(const SIM_Time &time);
    void initializeRestAngles(int obj) const;

    SIM_ObjectArray myObjects;
    std::vector<GU_DetailHandle> myWriteHandles;
    std::vector<UT_DMatrix4> myInverseXforms;
    GU_Detail *myGdp;
    std::vector<std::vector<UT_Pair<int, int>>> myPointLists;
    std::vector<UT_IntArray> myPointMaps;
    std::vector<UT_Pair<int, int>> myPrimIds;
    std::vector<UT_IntArray> myPrimMaps;
    std::vector<UT_Pair<int, int>> myEdgeIds;
    std::vector<UT_IntArray> myEdgeLists;
    UT_RefArray<sim_EdgeDataEntry> myEdgeTable;
};

#endif
