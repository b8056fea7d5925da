#ifndef WIRE_DYNAMICSEQUATION_H
#define WIRE_DYNAMICSEQUATION_H

// The implicit system of one wire substep: mass matrix M, force Jacobians
// K (by position) and D (by velocity), forces F and velocities v, in blocks
// of three rows per variable.  solve finds the velocity change dv of
// (M - h D - h^2 K) dv = h (F + h K v): directly when the system is a chain
// (its band, in chain order, is narrow), else by conjugate gradient with the
// inverse diagonal blocks as preconditioner.

#include "SIM_Time.h"
#include "UT_DMatrix3.h"
#include "UT_SparseMatrix.h"
#include "UT_Vector.h"
#include "UT_Vector3.h"

class UT_IntArray;

typedef bool (*WIRE_QuitFunc)(void *);

// Block (i, j) += B.
void wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_DMatrix3 &B);
// Block (i, j) += s I.
void wireAddToElement(UT_SparseMatrix &m, int i, int j, fpreal32 s);
// Block (i, j) += -[a]x.
void wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_Vector3 &a);
// Block (i, j) += -[a]x [b]x.
void wireAddToElement(UT_SparseMatrix &m, int i, int j, const UT_Vector3 &a,
                      const UT_Vector3 &b);
void wireAddToElement(UT_Vector &v, int i, const UT_Vector3 &f);
void wireSetElement(UT_Vector &v, int i, const UT_Vector3 &f);
UT_Vector3 wireGetElement(const UT_Vector &v, int i);

// Solves A x = b by conjugate gradient with preconditioner P (applied by
// multiplication) and filter S.  False only when quit stopped it.
bool wireMpcg(UT_Vector &x, const UT_SparseMatrix &A, const UT_Vector &b,
              const UT_SparseMatrix &P, const UT_SparseMatrix &S, fpreal32 tol,
              WIRE_QuitFunc quit, void *quitData);

class WIRE_DynamicsEquation
{
public:
    WIRE_DynamicsEquation() = default;

    void init(int numVars);
    int getNumVars() const { return myM.getNumRows() / 3; }

    void addMass(int i, const UT_DMatrix3 &m);
    void setVelocity(int i, const UT_Vector3 &vel);
    void addForce(int i, const UT_Vector3 &f);
    void addForce(int i, const UT_Vector3 &f, const UT_DMatrix3 &dfdx, const UT_DMatrix3 &dfdv);
    // Spring between linear variables a and b (either may be -1); f acts
    // on a, -f on b.
    void addDampedSpring(int a, int b, fpreal32 k, fpreal32 d, const UT_Vector3 &f);
    // Rod segment spring between the attachment points x_a + armA and
    // x_b + armB, with angular variables ra, rb turning the arms.
    void addInternalDampedSpring(int pa, int pb, int ra, int rb, const UT_Vector3 &armA,
                                 const UT_Vector3 &armB, fpreal32 k, fpreal32 d,
                                 const UT_Vector3 &f);
    void zeroState();

    // dv must span 0 .. 3N-1.  False only when quit stopped the solve.
    bool solve(UT_Vector &dv, const SIM_Time &h, fpreal32 tol, WIRE_QuitFunc quit,
               void *quitData) const;

    void extractSubEquation(WIRE_DynamicsEquation &sub, const UT_IntArray &vars) const;

    const UT_SparseMatrix &getMass() const { return myM; }
    const UT_SparseMatrix &getPositionJacobian() const { return myK; }
    const UT_SparseMatrix &getVelocityJacobian() const { return myD; }
    const UT_Vector &getForce() const { return myF; }
    const UT_Vector &getVelocity() const { return myV; }

private:
    UT_SparseMatrix myM;
    UT_SparseMatrix myK;
    UT_SparseMatrix myD;
    UT_Vector myF;
    UT_Vector myV;
};

#endif
