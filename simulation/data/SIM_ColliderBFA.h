#ifndef SIM_COLLIDERBFA_H
#define SIM_COLLIDERBFA_H

// Base of the colliders between two triangle meshes moving over one step.
// getCollisions finds every face-vertex, edge-edge and (optionally) tangle
// event between two objects (or an object and itself) over [start, end]:
// bounding-volume trees give candidate triangle pairs, and each pair is
// tested on snapshots of the geometry whose points move linearly.

#include "BV_Callback.h"
#include "GU_ConstDetailHandle.h"
#include "SIM_BVTreeBase.h"
#include "SIM_Collider.h"
#include "SIM_Isect.h"
#include "SIM_PairSet.h"
#include "SIM_Utils.h"
#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_Matrix4.h"
#include "UT_RefArray.h"

#include <iosfwd>
#include <vector>

class BV_LeafIterator;
class GU_Detail;
class SIM_BVTree;
class SIM_TriangulatedGeometry;

class SIM_ColliderBFA : public SIM_Collider
{
public:
    // The geometry of one object over the step.
    class simDetail
    {
    public:
        // The snapshot of object objid's geometry (or of its triangulation trigeo, null: the detail
        // itself) placed by start and end over t0 to t1 (s); points move linearly between.
        simDetail(int objid, const GU_Detail &gdp, const SIM_TriangulatedGeometry *trigeo,
                  const UT_DMatrix4 &start, const UT_DMatrix4 &end, fpreal64 t0, fpreal64 t1);

        // The object's id, its detail, its triangulation (null: none), and the step's ends (s).
        int getObjectId() const { return myObjectId; }
        const GU_Detail &getGdp() const { return *myGdp; }
        const SIM_TriangulatedGeometry *getTriGeo() const { return myTriGeo; }
        fpreal64 getStartTime() const { return myStartTime; }
        fpreal64 getEndTime() const { return myEndTime; }
        // The number of points and of triangles.
        int getNumPoints() const { return (int)myEndPos.size(); }
        int getNumTriangles() const { return (int)(myTriPoints.size() / 3); }
        // Whether the points carry "simfusemap" ids, and a point's id (no bounds check).
        bool hasFuseIds() const { return !myFuseIds.empty(); }
        int getFuseId(int pt) const { return myFuseIds[(size_t)pt]; }
        // Whether the triangles know their edges, and the edge entry of a triangle's side k (-1:
        // none).
        bool hasTriEdges() const { return !myTriEdges.empty(); }
        int getTriEdge(int tri, int k) const { return myTriEdges[(size_t)(3 * tri + k)]; }
        // The edge table of the triangles.
        const UT_RefArray<sim_EdgeDataEntry> &getEdges() const { return myEdges; }

        // The point of a triangle's corner k, and of a primitive's vertex k (0 when it has none).
        int getTriPointId(int tri, int k) const { return myTriPoints[(size_t)(3 * tri + k)]; }
        int getPrimPointId(int tri, int k) const;
        // The point's position (m) in the detail's own space.
        UT_Vector3 getDetailPointPos(int pt) const;
        // The point's "mass" (kg); 1 without the attribute or on a triangulation.
        fpreal32 getPointMass(int pt) const;
        // The point's world position (m) at the start and at the end, and its velocity (m/s).
        const UT_Vector3 &getStartPos(int pt) const { return myStartPos[(size_t)pt]; }
        const UT_Vector3 &getEndPos(int pt) const { return myEndPos[(size_t)pt]; }
        const UT_Vector3 &getPointVel(int pt) const { return myVel[(size_t)pt]; }
        // The point's position (m) at time t (s).
        UT_Vector3 getPointPos(int pt, fpreal64 t) const
        {
            return myEndPos[(size_t)pt] + myVel[(size_t)pt] * (fpreal32)(t - myEndTime);
        }
        // At barycentric weights w of a triangle: the position (m) at t (s), velocity (m/s) and
        // mass (kg).
        UT_Vector3 getTriBaryPos(int tri, const UT_Vector3 &w, fpreal64 t) const;
        UT_Vector3 getTriBaryVel(int tri, const UT_Vector3 &w) const;
        fpreal32 getTriBaryMass(int tri, const UT_Vector3 &w) const;
        // The position (m) at t (s) at fraction s along side k of a triangle, and of a primitive.
        UT_Vector3 getTriEdgePos(int tri, int k, fpreal32 s, fpreal64 t) const;
        UT_Vector3 getPrimEdgePos(int tri, int k, fpreal32 s, fpreal64 t) const;
        // The triangle's centre at the start (m).
        UT_Vector3 getTriStartBaryCenter(int tri) const;

        // True when the other's point (or its fuse id) was already tested
        // against the triangle; otherwise it is remembered.
        bool setPointChecked(int tri, const simDetail &other, int otherpt);
        // The same for an edge of this snapshot and an edge of the other.
        bool setEdgeChecked(int edge, const simDetail &other, int otheredge);
        // A bucket in the checked lists for each triangle and, when edges
        // are checked, for each edge, before the first pair is checked (a
        // dense contact meets up to about 4 points per face and 15 edges
        // per edge).
        void prepareChecked(bool edges)
        {
            myCheckedPoints.setFirstRange((size_t)getNumTriangles(), 8);
            if (edges)
                myCheckedEdges.setFirstRange((size_t)myEdges.entries(), 16);
        }

    private:
        int myMassOffset;
        int myObjectId;
        // True when every primitive is a triangle on points of the detail.
        bool myPrimsAreTris = false;
        const GU_Detail *myGdp;
        UT_RefArray<sim_EdgeDataEntry> myEdges;
        std::vector<int> myTriEdges;
        const SIM_TriangulatedGeometry *myTriGeo;
        UT_DMatrix4 myStartXform, myEndXform;
        fpreal64 myStartTime, myEndTime;
        std::vector<UT_Vector3> myStartPos, myEndPos, myVel;
        std::vector<int> myTriPoints;
        std::vector<int> myFuseIds;
        SIM_PairSet myCheckedPoints;
        SIM_PairSet myCheckedEdges;
    };

    // A point meeting a face.
    struct simFaceVertexEvent
    {
        fpreal64 time = 0;                       // when (s)
        UT_Vector3 normal = UT_Vector3(0, 0, 0); // unit normal of the face
        fpreal32 distance = 0;                   // point to face (m)
        bool firstisface = false;                // the first object holds the face
        int32 vid = 0;                           // the vertex's point
        fpreal32 bary[2] = {0, 0};               // barycentric weights on the face
    };
    // Two edges meeting.
    struct simEdgeEdgeEvent
    {
        fpreal64 time = 0;                       // when (s)
        UT_Vector3 normal = UT_Vector3(0, 0, 0); // unit normal between the edges
        fpreal32 distance = 0;                   // edge to edge (m)
        int32 edges[2] = {0, 0};                 // the side of each triangle
        fpreal32 bary[2] = {0, 0};               // fraction along each edge
    };

    // One candidate triangle pair and what its tests found.
    class simPrimPairEvent
    {
    public:
        // The pair's primitives, secondary ids and leaf radii (m); sharespoint is shared by the
        // pairs of one pass.
        simPrimPairEvent(int prim0, int prim1, int sec0, int sec1, fpreal32 r0, fpreal32 r1,
                         int &sharespoint)
            : prim{prim0, prim1}, secondary{sec0, sec1}, radius{r0, r1}, sharesPoint(sharespoint)
        {
        }
        // Per side: the primitive, its secondary id and its leaf radius (m).
        int32 prim[2];
        int32 secondary[2];
        fpreal32 radius[2];
        // Whether the two share a point (-1 unknown), and the events and contacts found.
        int &sharesPoint;
        UT_RefArray<simEdgeEdgeEvent> edgeEdgeEvents;
        UT_RefArray<simFaceVertexEvent> faceVertexEvents;
        UT_RefArray<SIM_Isect> isects;
    };

    // Collects the overlapping leaf pairs of a tree intersection.
    class simBVCallback : public BV_Callback
    {
    public:
        // Collects for collider the pairs of leaves of it0 and it1.
        simBVCallback(const SIM_ColliderBFA &collider, const BV_LeafIterator &it0,
                      const BV_LeafIterator &it1)
            : myCollider(collider), myIt0(it0), myIt1(it1)
        {
        }
        // Appends both leaves' primitives, secondary ids and radii; 0: the search goes on.
        int callback(int leaf0, int leaf1) override;

        // The collider and the two trees' leaves.
        const SIM_ColliderBFA &myCollider;
        const BV_LeafIterator &myIt0;
        const BV_LeafIterator &myIt1;
        // Two entries per pair: the primitives, secondary ids and leaf radii (m).
        UT_IntArray myPrims;
        UT_IntArray mySecondaries;
        UT_FloatArray myRadii;
    };

    // Appends the events of [start, end] (s) between the two objects, the leaves' radii (m) times
    // radiusscale; rigid (not deforming) geometry is placed by the four transforms, and nothing is
    // found when one of them is null.
    void getCollisions(UT_RefArray<SIM_Isect> &isects, SIM_Object &object0, SIM_Object &object1,
                       fpreal32 radiusscale, const SIM_Time &starttime, const SIM_Time &endtime,
                       bool deforming, bool staticboxes, const UT_DMatrix4 *start0,
                       const UT_DMatrix4 *start1, const UT_DMatrix4 *end0,
                       const UT_DMatrix4 *end1) const;

    // The object's geometry read-locked into gdh and gdp with its world transform (geometry times
    // position) and triangulation; gdp null and xform the identity without geometry.
    void retrieveGeometry(const SIM_Object &object, GU_ConstDetailHandle &gdh,
                          const GU_Detail *&gdp, UT_DMatrix4 *xform,
                          const SIM_TriangulatedGeometry **trigeo) const;
    // The object's tree for a step of steplength (s), built or updated, and its leaves in it (the
    // caller deletes them); null without geometry, leaves or tree.
    SIM_BVTree *getBVTree(BV_LeafIterator *&it, SIM_Object &object, const SIM_Time &steplength,
                          bool staticboxes, bool deforming) const;
    // Whether point p of b is a corner of a's face (p0, p1, p2), by fuse id when both have them,
    // else by number on one detail; the same for two edges.
    bool testFaceSharesPoint(const simDetail &a, int p0, int p1, int p2, const simDetail &b,
                             int p) const;
    bool testEdgesSharePoint(const simDetail &a, int a0, int a1, const simDetail &b, int b0,
                             int b1) const;

    // The tests of one pair within tol (m), continuous over the step or at its end: a corner k
    // against the other's face, and side i against side j; the number of events added (0 when the
    // features share a point or stay apart).
    int intersectFaceVertex(simPrimPairEvent &pair, simDetail &d0, simDetail &d1, bool which,
                            int k, bool continuous, fpreal32 tol) const;
    int intersectEdgeEdge(simPrimPairEvent &pair, int i, simDetail &d0, int j, simDetail &d1,
                          bool continuous, fpreal32 tol) const;
    // Whether the triangles of two different details cross at the start of the step (a tangle,
    // recorded in pair); notangle false when they lie in one plane.
    bool intersectTriTri(simPrimPairEvent &pair, simDetail &d0, simDetail &d1, bool &notangle,
                         fpreal32 tol) const;

    // The kind of bounding volume the trees use (oriented boxes by default).
    virtual SIM_BVTreeBase::simBVTreeType getBVTreeType() const
    {
        return SIM_BVTreeBase::SIM_BVTREE_OBB;
    }
    // Leaves of the object's tree.  Deforming geometry: in world space,
    // swept over the step.  Rigid geometry: in the geometry's own frame, as
    // the four transforms of getCollisions place the trees (placing them
    // here as well would place them twice).
    virtual BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &steplength,
                                          bool staticboxes) const = 0;
    virtual void convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                                   int &secondary) const = 0;
    // The radius (m) around a leaf.
    virtual fpreal32 getLeafRadius(const BV_LeafIterator &it, int leaf) const = 0;
    // Whether events are found at the features' surfaces (their radius away) rather than at them.
    virtual bool getEventsAtSurface() const { return false; }
    // True when the leaves are the triangles (convertLeafToPrim gives the
    // leaf id) and the pair test is this class's intersectPrims.  A self
    // collision then takes from the tree only the pairs whose first
    // triangle is below the second, and passes over neighbours whose
    // features all stay apart over the step.
    virtual bool getTrianglePairTests() const { return false; }
    // Whether crossing triangles count as events.
    virtual bool doCheckTangle() const { return false; }
    // Tests one candidate pair within tol (m) and adds what it finds to pair.
    virtual void intersectPrims(simPrimPairEvent &pair, simDetail &d0, simDetail &d1,
                                fpreal32 tol, bool staticboxes, bool self) const;

protected:
    // Made by the data factory only.
    explicit SIM_ColliderBFA(const SIM_DataFactory *factory);
    ~SIM_ColliderBFA() override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ColliderBFA)
};

// Print an event's fields, for debugging.
std::ostream &operator<<(std::ostream &os, const SIM_ColliderBFA::simFaceVertexEvent &e);
std::ostream &operator<<(std::ostream &os, const SIM_ColliderBFA::simEdgeEdgeEvent &e);

#endif
