#ifndef SIM_METAOBJECT_H
#define SIM_METAOBJECT_H

// Objects that are solved together, with the meta-objects that affect
// them (inputs) and that they affect (outputs).

#include "SIM_MetaObjectArray.h"
#include "SIM_ObjectArray.h"
#include "UT_SmallObject.h"

class SIM_MetaObject : public UT_SmallObject<SIM_MetaObject>
{
public:
    SIM_MetaObject();
    ~SIM_MetaObject();

    SIM_MetaObject(const SIM_MetaObject &) = delete;
    SIM_MetaObject &operator=(const SIM_MetaObject &) = delete;

    SIM_ObjectArray &getObjects() { return myObjects; }
    const SIM_ObjectArray &getObjects() const { return myObjects; }
    SIM_MetaObjectArray &getInputs() { return myInputs; }
    SIM_MetaObjectArray &getOutputs() { return myOutputs; }
    const SIM_MetaObjectArray &getInputs() const { return myInputs; }
    const SIM_MetaObjectArray &getOutputs() const { return myOutputs; }
    int getOrder() const { return myOrder; }
    void setOrder(int order) { myOrder = order; }
    int getId() const { return myId; }
    bool getOnStack() const { return myOnStack; }
    void setOnStack(bool v) { myOnStack = v; }

private:
    SIM_ObjectArray myObjects;
    SIM_MetaObjectArray myInputs;
    SIM_MetaObjectArray myOutputs;
    int myOrder;
    int myId;
    bool myOnStack;

    static int theNextId;
};

#endif
