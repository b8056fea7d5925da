#ifndef SIM_ISECT_H
#define SIM_ISECT_H

// One collision event between two triangle meshes: signed depth (at most 0
// for contacts, 0 for a tangle), the unit normal from the second object
// toward the first, the event time and one side record per object.

#include "SYS_Types.h"
#include "UT_Vector3.h"

#include <cstddef>
#include <cstring>

class SIM_Isect
{
public:
    // What each side of the event touches.
    enum simFeatureType
    {
        SIM_FEATURE_NONE = 0, // triangle-triangle tangle
        SIM_FEATURE_EDGE = 1,
        SIM_FEATURE_FACE = 2,
        SIM_FEATURE_POINT = 3
    };

    // One object's side.  An edge keeps its local index (0-2) in edgeOrU
    // and its parameter in paramOrV; a face its barycentric u and v.
    struct simSide
    {
        // The object's id (-1: none).
        int32 objectId = -1;
        // The contact point on this object, in world space (m).
        UT_Vector3 position = UT_Vector3(0, 0, 0);
        // A simFeatureType.
        int32 featureType = SIM_FEATURE_NONE;
        // The triangle's primitive number (-1: none).
        int32 primitive = -1;
        // The edge index, or the bits of the face's barycentric u (getU, setU).
        uint32 edgeOrU = 0;
        // The edge parameter (0 to 1), or the face's barycentric v.
        fpreal32 paramOrV = 0;

        // The edge index (0-2), and setting it.
        int32 getEdge() const { return (int32)edgeOrU; }
        void setEdge(int32 e) { edgeOrU = (uint32)e; }
        // The face's barycentric u, kept in the bits of edgeOrU, and setting it.
        fpreal32 getU() const
        {
            fpreal32 u;
            std::memcpy(&u, &edgeOrU, sizeof(u));
            return u;
        }
        // Stores the barycentric u in the edge/u slot.
        void setU(fpreal32 u) { std::memcpy(&edgeOrU, &u, sizeof(u)); }
    };

    // Records of this class come from a free list of the thread that
    // frees them (the narrow phases make and drop many each step); those of
    // derived classes, from the heap.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    // One thread's freed records, linked through their first bytes; at most
    // theKept of them stay.
    struct simPool
    {
        enum { theKept = 4096 };
        void *head = nullptr;
        int count = 0;
        bool gone = false;

        // A kept record's storage, or null.
        void *take()
        {
            void *p = head;
            if (p)
            {
                head = *static_cast<void **>(p);
                --count;
            }
            return p;
        }
        // Keeps a record's storage; false when the list is full or gone.
        bool give(void *p)
        {
            if (gone || count >= theKept)
                return false;
            *static_cast<void **>(p) = head;
            head = p;
            ++count;
            return true;
        }
        ~simPool();
    };
    // The calling thread's free list, for a loop that makes or drops many
    // records; null when records come from the heap (address checking).
    static simPool *threadPool();
    // new SIM_Isect and delete of one, through a list threadPool gave.
    static inline SIM_Isect *create(simPool *pool);
    static inline void destroy(simPool *pool, SIM_Isect *isect);
    // Placement into storage of the caller's (arrays of records).
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}

    // The signed depth (m): at most 0 for contacts, 0 for a tangle.
    fpreal64 depth = 0;
    // The unit normal from the second object toward the first.
    UT_Vector3 normal = UT_Vector3(0, 0, 0);
    // When the event happens (s).
    fpreal64 time = 0;
    // The two objects' sides.
    simSide first;
    simSide second;
};

inline SIM_Isect *
SIM_Isect::create(simPool *pool)
{
    void *p = pool ? pool->take() : nullptr;
    return p ? new (p) SIM_Isect : new SIM_Isect;
}

inline void
SIM_Isect::destroy(simPool *pool, SIM_Isect *isect)
{
    if (!pool || !isect)
    {
        delete isect;
        return;
    }
    isect->~SIM_Isect();
    if (!pool->give(isect))
        ::operator delete(isect);
}

#endif
