#ifndef SIM_SOLVERROUTING_H
#define SIM_SOLVERROUTING_H

// The query hooks of the composite solvers: each asks the sub-solver that
// answers for the object, with the base answers when there is none.

// In the class: the seven query hooks and the answering sub-solver.
#define SIM_DECLARE_ROUTED_SOLVER_QUERIES                                                 \
    int getRequestedCacheSubclass() override;                                             \
    void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,    \
                                      UT_DMatrix3 &matrix) const override;                \
    void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,           \
                                           UT_DMatrix3 &matrix) const override;           \
    fpreal64 getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos, \
                                           const SIM_Property &property) const override;  \
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,              \
                                        const SIM_Property &property) const override;     \
    void getDefaultColliderLabelSubclass(const SIM_Object &object,                        \
                                         UT_String &label) const override;                \
    void getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,     \
                                    UT_String &collidertype, bool &reverse) const override; \
    /* The sub-solver that answers queries about the object, or null. */                  \
    const SIM_Solver *getAnsweringSolver(const SIM_Object &object) const;

// The answering sub-solver of a solver that runs all its sub-solvers in
// turn: the one solving now, else the one its "primarysolver" option names.
#define SIM_ROUTE_TO_CURRENT_OR_PRIMARY_SOLVER(CLASS)                                     \
    const SIM_Solver *CLASS::getAnsweringSolver(const SIM_Object &) const                 \
    {                                                                                     \
        if (myCurrentSolver)                                                              \
            return myCurrentSolver;                                                       \
        UT_PtrArray<const SIM_Solver *> solvers;                                          \
        getConstSolverSubdata(solvers, nullptr);                                          \
        unsigned primary = (unsigned)getOptions().getOptionI("primarysolver");            \
        return primary < solvers.entries() ? solvers(primary) : nullptr;                  \
    }

// In the source: the seven query hooks.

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
