#ifndef SIM_METAOBJECT_H
#define SIM_METAOBJECT_H

// Objects that are solved together, with the meta-objects that affect
// them (inputs) and that they affect (outputs).

#include "SIM_MetaObjectArray.h"
#include "SIM_ObjectArray.h"
#include "SYS_Types.h"
#include "UT_SmallObject.h"

class UT_WorkBuffer;

class SIM_MetaObject : public UT_SmallObject<SIM_MetaObject>
{
public:
    // An empty meta-object with the next process-wide id.
    SIM_MetaObject();
    ~SIM_MetaObject();

    // Not copyable: ids are unique.
    SIM_MetaObject(const SIM_MetaObject &) = delete;
    SIM_MetaObject &operator=(const SIM_MetaObject &) = delete;

    // The number of objects and the i-th (i in range).
    int entries() const { return (int)myObjects.entries(); }
    SIM_Object *operator()(int i) const { return myObjects((unsigned)i); }
    // The objects solved together (in id order); getObjectArray is the same list.
    SIM_ObjectArray &getObjects() { return myObjects; }
    const SIM_ObjectArray &getObjects() const { return myObjects; }
    SIM_ObjectArray &getObjectArray() { return myObjects; }
    const SIM_ObjectArray &getObjectArray() const { return myObjects; }
    // The meta-objects this one depends on (inputs) and that depend on it (outputs).
    SIM_MetaObjectArray &getInputs() { return myInputs; }
    SIM_MetaObjectArray &getOutputs() { return myOutputs; }
    const SIM_MetaObjectArray &getInputs() const { return myInputs; }
    const SIM_MetaObjectArray &getOutputs() const { return myOutputs; }
    // The place in the solve order the sort gave it.
    int getOrder() const { return myOrder; }
    void setOrder(int order) { myOrder = order; }
    // Process-wide and only growing; 64-bit so that long sessions do not
    // wrap and misorder meta-objects.
    int64 getId() const { return myId; }
    // The sort's mark while the meta-object is on its stack (both spellings read the same
    // flag).
    bool getOnStack() const { return myOnStack; }
    void setOnStack(bool v) { myOnStack = v; }
    bool getIsOnStack() const { return myOnStack; }
    void setIsOnStack(bool v) { myOnStack = v; }

    // Appends the object names, ", " apart, while the buffer is shorter
    // than limit; ", ..." when not all fitted.
    void getObjectList(UT_WorkBuffer &buf, int limit) const;

private:
    SIM_ObjectArray myObjects;
    SIM_MetaObjectArray myInputs;
    SIM_MetaObjectArray myOutputs;
    int myOrder;
    int64 myId;
    bool myOnStack;

    static int64 theLastMetaObjectId;
};

#endif
