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
    SIM_MetaObject();
    ~SIM_MetaObject();

    SIM_MetaObject(const SIM_MetaObject &) = delete;
    SIM_MetaObject &operator=(const SIM_MetaObject &) = delete;

    int entries() const { return (int)myObjects.entries(); }
    SIM_Object *operator()(int i) const { return myObjects((unsigned)i); }
    SIM_ObjectArray &getObjects() { return myObjects; }
    const SIM_ObjectArray &getObjects() const { return myObjects; }
    SIM_ObjectArray &getObjectArray() { return myObjects; }
    const SIM_ObjectArray &getObjectArray() const { return myObjects; }
    SIM_MetaObjectArray &getInputs() { return myInputs; }
    SIM_MetaObjectArray &getOutputs() { return myOutputs; }
    const SIM_MetaObjectArray &getInputs() const { return myInputs; }
    const SIM_MetaObjectArray &getOutputs() const { return myOutputs; }
    int getOrder() const { return myOrder; }
    void setOrder(int order) { myOrder = order; }
    // Process-wide and only growing; 64-bit so that long sessions do not
    // wrap and misorder meta-objects.
    int64 getId() const { return myId; }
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
