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

// Asked during long solves; true stops them.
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
// Element i (a 3-vector) of a vector: added to, set, read.
void wireAddToElement(UT_Vector &v, int i, const UT_Vector3 &f);
void wireSetElement(UT_Vector &v, int i, const UT_Vector3 &f);
UT_Vector3 wireGetElement(const UT_Vector &v, int i);

// Solves A x = b by conjugate gradient with preconditioner P (applied by
// multiplication) and filter S.  False only when quit stopped it.
bool wireMpcg(UT_Vector &x, const UT_SparseMatrix &A, const UT_Vector &b,
              const UT_SparseMatrix &P, const UT_SparseMatrix &S, fpreal32 tol,
              WIRE_QuitFunc quit, void *quitData);

// Masses in kg (kg m^2 on angular variables), forces in N (N m), velocities in m/s (rad/s).
class WIRE_DynamicsEquation
{
public:
    // The linear system of one implicit step, M dv = h (F + h K v) with A = M - h D - h^2 K,
    // over 3-vector variables (positions and rotations).
    WIRE_DynamicsEquation() = default;

    // Sizes (and zeroes) the system for numVars variables; their number.
    void init(int numVars);
    int getNumVars() const { return myM.getNumRows() / 3; }

    // Adds a variable's mass (kg, or inertia, kg m^2) and sets its velocity (m/s or rad/s).
    void addMass(int i, const UT_DMatrix3 &m);
    void setVelocity(int i, const UT_Vector3 &vel);
    // Adds a force (N, or torque N m) on a variable, with its Jacobians by position (N/m) and
    // velocity (N s/m) when given.
    void addForce(int i, const UT_Vector3 &f);
    void addForce(int i, const UT_Vector3 &f, const UT_DMatrix3 &dfdx, const UT_DMatrix3 &dfdv);
    // Spring between linear variables a and b (either may be -1) of
    // stiffness k (N/m) and damping d (N s/m); f (N) acts on a, -f on b.
    void addDampedSpring(int a, int b, fpreal32 k, fpreal32 d, const UT_Vector3 &f);
    // Rod segment spring between the attachment points x_a + armA and
    // x_b + armB, with angular variables ra, rb turning the arms.
    void addInternalDampedSpring(int pa, int pb, int ra, int rb, const UT_Vector3 &armA,
                                 const UT_Vector3 &armB, fpreal32 k, fpreal32 d,
                                 const UT_Vector3 &f);
    // Zeroes the velocities and forces (the matrices stay).
    void zeroState();

    // The velocity change dv (m/s, rad/s) over h (s); dv must span 0 .. 3N-1.
    // False only when quit stopped the solve.
    bool solve(UT_Vector &dv, const SIM_Time &h, fpreal32 tol, WIRE_QuitFunc quit,
               void *quitData) const;

    // The part of the system on the listed variables.
    void extractSubEquation(WIRE_DynamicsEquation &sub, const UT_IntArray &vars) const;

    // The mass matrix, the position and velocity Jacobians, the forces and the velocities.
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
