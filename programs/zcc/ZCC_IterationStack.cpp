/*
 * Tracks the nested blocks of the code being generated and gives each pushed block its own pair of
 * labels. A caller pushes on entry, may supply a while block's condition later through
 * setCondition, turns an if into an else with enterElse, and pops on exit. The elements are heap
 * objects that the stack owns until pop or the destructor deletes them.
 */
#include "ZCC_IterationStack.h"

#include <cstring>

ZCC_IterationStack::ZCC_IterationStack() : myLabelCount(0)
{
}

ZCC_IterationStack::~ZCC_IterationStack()
{
    for (unsigned i = 0; i < myElems.entries(); ++i)
        delete myElems(i);
}

void
ZCC_IterationStack::newLabel(UT_String &label)
{
    label.harden("");
    label.sprintf("%c%s%d", ':', "LABEL", myLabelCount);
    // Popping never lowers the counter, so the labels of a closed block are not handed out again.
    ++myLabelCount;
}

bool
ZCC_IterationStack::push(int kind, const char *condName,
                         const char *condInternalName)
{
    if (kind != ITER_IF && kind != ITER_WHILE && kind != ITER_ILLUMINANCE
        && kind != ITER_FORPOINTS && kind != ITER_GATHER)
        return false;
    auto *e = new ZCC_IterationStackElem;
    e->kind = kind;
    UT_String a, b;
    newLabel(a);
    newLabel(b);
    // The pair is stored crosswise: on a fresh stack a is ":LABEL0" and b is ":LABEL1", so label1
    // gets ":LABEL1".
    e->label1.harden(b.nonNullBuffer());
    e->label2.harden(a.nonNullBuffer());
    if (condName)
        e->condName.harden(condName);
    if (condInternalName)
        e->condInternalName.harden(condInternalName);
    myElems.append(e);
    return true;
}

bool
ZCC_IterationStack::getLabel(int which, UT_String &label) const
{
    if (!myElems.entries() || (which != 1 && which != 2))
        return false;
    const ZCC_IterationStackElem *e = myElems.last();
    label.harden(which == 1 ? e->label1.nonNullBuffer() : e->label2.nonNullBuffer());
    return true;
}

bool
ZCC_IterationStack::setCondition(const char *name, const char *internalName)
{
    if (!myElems.entries() || !name || !internalName)
        return false;
    ZCC_IterationStackElem *e = myElems.last();
    if (e->condName.isstring() || e->condInternalName.isstring())
        return false;
    // Other kinds report success but store nothing.
    if (e->kind != ITER_WHILE)
        return true;
    e->condName.harden(name);
    e->condInternalName.harden(internalName);
    return true;
}

bool
ZCC_IterationStack::enterElse(UT_String &condName)
{
    if (!myElems.entries() || myElems.last()->kind != ITER_IF)
        return false;
    ZCC_IterationStackElem *e = myElems.last();
    // The element is changed in place, so its labels and condition stay for pop; a second
    // enterElse is refused.
    e->kind = ITER_ELSE;
    condName.harden(e->condName.nonNullBuffer());
    return true;
}

int
ZCC_IterationStack::pop(UT_String &condName)
{
    if (!myElems.entries())
        return 0;
    ZCC_IterationStackElem *e = myElems.last();
    if (e->kind == ITER_ILLUMINANCE || e->kind == ITER_FORPOINTS
        || e->kind == ITER_GATHER)
    {
        myElems.removeAt(myElems.entries() - 1);
        delete e;
        return 1;
    }
    if (!e->condName.isstring())
        return 0;
    // The name lives in the element, so it is copied out before the delete.
    condName.harden(e->condName.nonNullBuffer());
    myElems.removeAt(myElems.entries() - 1);
    delete e;
    return 1;
}

bool
ZCC_IterationStack::isConditionVariable(const char *name,
                                        const char *internalName) const
{
    // Searches outer blocks too; while conditions do not count.
    for (unsigned i = 0; i < myElems.entries(); ++i)
    {
        const ZCC_IterationStackElem *e = myElems(i);
        if ((e->kind == ITER_IF || e->kind == ITER_ELSE) && name && internalName
            && e->condName == name && e->condInternalName == internalName)
            return true;
    }
    return false;
}
