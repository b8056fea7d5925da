#ifndef SIM_IMPACTS_H
#define SIM_IMPACTS_H

// The contacts an object received in a step: 14 parallel arrays, record i
// being element i of each.  Also the contact-impulse computation that
// colliders use.  Reads by index answer a zero record for an index past
// the end.

#include "SIM_DataUtils.h"
#include "UT_DMatrix3.h"
#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

class SIM_Object;
class SIM_ObjectArray;

class SIM_Impacts : public SIM_Data
{
public:
    // The number of records.
    int getNumImpacts() const { return (int)myPositionArray.entries(); }
    // Where the contact is, in world space (m).
    const UT_Vector3 &getPosition(int i) const;
    // The unit contact normal.
    const UT_Vector3 &getNormal(int i) const;
    // The impulse applied along the normal (N s = kg m/s).
    fpreal32 getImpulse(int i) const { return floatAt(myImpulseArray, i); }
    // The collider's flags of the record (0 past the end).
    int getFlags(int i) const { return intAt(myFlagsArray, i, 0); }
    // The point or primitive of this object that was hit (-1: none), and the primitive's
    // parametric u, v.
    int getPointNumber(int i) const { return intAt(myPtNumArray, i, -1); }
    int getPrimitiveNumber(int i) const { return intAt(myPrimNumArray, i, -1); }
    fpreal32 getPrimitiveU(int i) const { return floatAt(myPrimUArray, i); }
    fpreal32 getPrimitiveV(int i) const { return floatAt(myPrimVArray, i); }
    // The other object's id (-1: none), and its point, primitive and u, v (-1 and 0: none).
    int getOtherObjId(int i) const { return intAt(myOtherObjIdArray, i, -1); }
    int getOtherObjPointNumber(int i) const { return intAt(myOtherObjPtNumArray, i, -1); }
    int getOtherObjPrimitiveNumber(int i) const { return intAt(myOtherObjPrimNumArray, i, -1); }
    fpreal32 getOtherObjPrimitiveU(int i) const { return floatAt(myOtherObjPrimUArray, i); }
    fpreal32 getOtherObjPrimitiveV(int i) const { return floatAt(myOtherObjPrimVArray, i); }
    // When the contact happened (s).
    SIM_Time getTime(int i) const { return floatAt(myTimeArray, i); }

    // Sets record i's impulse (N s); ignored for an index past the end; no modification mark.
    void setImpulse(int i, fpreal32 impulse);
    // Appends a record at a position (m) with no point or primitive of this object; the impulse
    // is in N s, the time in s.
    void addPositionImpact(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                           int otherobjid, int otherobjptnum, int otherobjprimnum,
                           fpreal32 otherobjprimu, fpreal32 otherobjprimv, const SIM_Time &time,
                           int flags);
    // The same for a point of this object.
    void addPointImpact(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                        int ptnum, int otherobjid, int otherobjptnum, int otherobjprimnum,
                        fpreal32 otherobjprimu, fpreal32 otherobjprimv, const SIM_Time &time,
                        int flags);
    // The same for a primitive of this object at parametric u, v.
    void addPrimitiveImpact(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                            int primnum, fpreal32 primu, fpreal32 primv, int otherobjid,
                            int otherobjptnum, int otherobjprimnum, fpreal32 otherobjprimu,
                            fpreal32 otherobjprimv, const SIM_Time &time, int flags);
    // Removes the record (the index must hold one).
    void removeImpact(int index);
    // Removes the last record, if any.
    void removeLastImpact();
    // Appends every record of the other list.
    void mergeImpacts(const SIM_Impacts &other);
    // Cuts every array's storage to its records, the room a list merged
    // into an empty one has.
    void fitRecords();
    // The other list's records with start < time <= end (1e-5 tolerance).
    void mergeImpactsInTimeRange(const SIM_Impacts &other, const SIM_Time &start,
                                 const SIM_Time &end);
    // Keeps the records before start, and of the rest those whose other
    // object is in the array and is not the excluded id.
    void keepOnlyImpactsForAffectors(const SIM_ObjectArray &affectors, int excludeid, int start);

    // The impulse (N s) that takes the relative velocity of two bodies at a
    // contact (position in m, unit normal) to the bounce target, within the
    // friction cone; bounce and the friction coefficients have no unit.
    static UT_Vector3 getRequiredImpulse(const UT_Vector3 &pos, const UT_Vector3 &normal,
                                         const SIM_Object *object, int objectptnum,
                                         bool objectfixed, const SIM_Object *affector,
                                         int affectorptnum, bool affectorfixed,
                                         fpreal32 bounce, fpreal32 friction,
                                         fpreal32 dynamicfriction);
    // The same with the first body given by its impulse mass matrix
    // (SIM_Solver::getImpulseMassMatrix) and velocity (m/s) at the contact.
    static UT_Vector3 getRequiredImpulse(const UT_DMatrix3 &objectmatrix,
                                         const UT_Vector3 &objectvel, const UT_Vector3 &pos,
                                         const UT_Vector3 &normal, const SIM_Object *affector,
                                         int affectorptnum, bool affectorfixed,
                                         fpreal32 bounce, fpreal32 friction,
                                         fpreal32 dynamicfriction);
    // The impulse (N s) that brings the relative velocity of two bodies (each by its
    // impulse mass matrix and velocity) to targetvel (m/s), within the friction cone.
    static UT_Vector3 getRequiredImpulse(const UT_Vector3 &targetvel, const UT_DMatrix3 &matrix1,
                                         const UT_Vector3 &vel1, const UT_DMatrix3 &matrix2,
                                         const UT_Vector3 &vel2, const UT_Vector3 &pos,
                                         const UT_Vector3 &normal, fpreal32 friction,
                                         fpreal32 dynamicfriction);
    // The record part of the packet: the count, then the 14 arrays, in the
    // binary (big-endian) or the text form.  The load follows the stream's
    // mode; a count that is negative or larger than the data present fails
    // it, and nothing is allocated ahead of the data read.
    bool saveRecords(std::ostream &os, bool binary) const;
    bool loadRecords(UT_IStream &is);

    // Splits an impulse (N s) into its part along the unit normal and the rest (N s).
    static void splitImpulse(const UT_Vector3 &impulse, const UT_Vector3 &normal,
                             fpreal32 &normalpart, UT_Vector3 &tangentpart);

protected:
    // Made by the data factory only.
    explicit SIM_Impacts(const SIM_DataFactory *factory);
    ~SIM_Impacts() override;

    // SIM_Data's hooks: no records; the other's records copied; the records saved and loaded (false
    // on a bad or short stream); the query ("Impacts", a field per array); the bytes held.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    SIM_Query *createQueryObjectSubclass() const override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_Impacts)

    // Element i of an array, 0 (or none) past its end.
    static fpreal32 floatAt(const UT_FloatArray &a, int i)
    {
        return (unsigned)i < a.entries() ? a((unsigned)i) : 0.0f;
    }
    static int intAt(const UT_IntArray &a, int i, int none)
    {
        return (unsigned)i < a.entries() ? a((unsigned)i) : none;
    }
    // Appends one record: position (m), unit normal, impulse (N s), time (s) and the rest.
    void appendRecord(const UT_Vector3 &pos, const UT_Vector3 &normal, fpreal32 impulse,
                      int flags, int ptnum, int primnum, fpreal32 primu, fpreal32 primv,
                      int otherobjid, int otherobjptnum, int otherobjprimnum,
                      fpreal32 otherobjprimu, fpreal32 otherobjprimv, const SIM_Time &time);
    // Record from copied over record to, and every array cut or grown to n records.
    void copyRecord(unsigned to, unsigned from);
    void setAllEntries(unsigned n);
    // Gives every array room for at least n records.
    void reserveRecords(unsigned n);

    // The record arrays, element i of each making record i: position (m), unit normal, impulse
    // (N s), flags, this object's point, primitive and u, v, the other object's id, point,
    // primitive and u, v, and the time (s).
    UT_Vector3Array myPositionArray;
    UT_Vector3Array myNormalArray;
    UT_FloatArray myImpulseArray;
    UT_IntArray myFlagsArray;
    UT_IntArray myPtNumArray;
    UT_IntArray myPrimNumArray;
    UT_FloatArray myPrimUArray;
    UT_FloatArray myPrimVArray;
    UT_IntArray myOtherObjIdArray;
    UT_IntArray myOtherObjPtNumArray;
    UT_IntArray myOtherObjPrimNumArray;
    UT_FloatArray myOtherObjPrimUArray;
    UT_FloatArray myOtherObjPrimVArray;
    UT_FloatArray myTimeArray;
};

#endif
