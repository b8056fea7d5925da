#ifndef SIM_SOLVERROUTING_H
#define SIM_SOLVERROUTING_H

// The query hooks of the composite solvers: each asks the sub-solver that
// answers for the object, with the base answers when there is none.

#define SIM_ROUTE_SOLVER_QUERIES(CLASS)                                                   \
    int CLASS::getRequestedCacheSubclass()                                                \
    {                                                                                     \
        UT_PtrArray<SIM_Solver *> solvers;                                                \
        getSolverSubdata(solvers, nullptr);                                               \
        int most = 0;                                                                     \
        for (unsigned i = 0; i < solvers.entries(); ++i)                                  \
            most = std::max(most, solvers(i)->getRequestedCache());                       \
        return most;                                                                      \
    }                                                                                     \
    void CLASS::getImpulseMassMatrixSubclass(const SIM_Object &object,                    \
                                             const UT_Vector3 &pos, UT_DMatrix3 &m) const \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            s->getImpulseMassMatrix(object, pos, m);                                      \
    }                                                                                     \
    void CLASS::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,    \
                                                  UT_DMatrix3 &m) const                   \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            s->getPointImpulseMassMatrix(object, ptnum, m);                               \
    }                                                                                     \
    fpreal64 CLASS::getPropertyAtPositionSubclass(                                        \
        const SIM_Object &object, const UT_Vector3 &pos, const SIM_Property &p) const     \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            return s->getPropertyAtPosition(object, pos, p);                              \
        return getPropertyAtPositionStatic(object, pos, p);                               \
    }                                                                                     \
    fpreal64 CLASS::getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,       \
                                               const SIM_Property &p) const               \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            return s->getPropertyAtPoint(object, ptnum, p);                               \
        return getPropertyAtPointStatic(object, ptnum, p);                                \
    }                                                                                     \
    void CLASS::getDefaultColliderLabelSubclass(const SIM_Object &object,                 \
                                                UT_String &label) const                   \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            s->getDefaultColliderLabel(object, label);                                    \
    }                                                                                     \
    void CLASS::getDefaultColliderSubclass(const SIM_Object &object,                      \
                                           const UT_String &label, UT_String &type,       \
                                           bool &reverse) const                           \
    {                                                                                     \
        if (const SIM_Solver *s = getAnsweringSolver(object))                             \
            s->getDefaultCollider(object, label, type, reverse);                          \
    }

#endif
