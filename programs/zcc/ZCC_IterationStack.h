#ifndef ZCC_IterationStack_h
#define ZCC_IterationStack_h

#include <UT_PtrArray.h>
#include <UT_String.h>

enum IterationKind
{
    ITER_IF = 1,
    ITER_ELSE = 2,
    ITER_WHILE = 3,
    ITER_ILLUMINANCE = 4,
    ITER_FORPOINTS = 5,
    ITER_GATHER = 6
};

// One open block of the code being generated.
struct ZCC_IterationStackElem
{
    int kind;
    UT_String label1;  // the second label made for the block
    UT_String label2;  // the first label made for the block
    UT_String condName;
    UT_String condInternalName;
};

// The stack of open blocks and the run's label counter.
class ZCC_IterationStack
{
public:
    ZCC_IterationStack();
    ~ZCC_IterationStack();

    ZCC_IterationStack(const ZCC_IterationStack &) = delete;
    ZCC_IterationStack &operator=(const ZCC_IterationStack &) = delete;

    // ":LABEL<n>"; the counter then goes up.
    void newLabel(UT_String &label);
    // Refused (false) unless kind is 1, 3, 4, 5 or 6.
    bool push(int kind, const char *condName, const char *condInternalName);
    // A copy of label 1 or 2 of the top block; false otherwise.
    bool getLabel(int which, UT_String &label) const;
    bool setCondition(const char *name, const char *internalName);
    // An if block becomes an else block; its condition name is given.
    bool enterElse(UT_String &condName);
    // 0 for an empty stack, or for a block of kind 1-3 without condition
    // name (then the block stays); else 1 and the condition name (if any).
    int pop(UT_String &condName);
    bool isConditionVariable(const char *name, const char *internalName) const;
    int entries() const { return (int)myElems.entries(); }
    // The kind of the top block, 0 for an empty stack.
    int topKind() const { return myElems.entries() ? myElems.last()->kind : 0; }
    int labelCount() const { return myLabelCount; }

private:
    int myLabelCount;
    UT_PtrArray<ZCC_IterationStackElem *> myElems;
};

#endif
