#ifndef CLO_FORCES_MIX_H
#define CLO_FORCES_MIX_H

// The cloth force model: stretch and shear per triangle against material
// coordinates, bend per interior edge as a hinge angle, and damping in the
// terms or per edge; parameters scaled by geometry attributes.

#include "CLO_Forces.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"

class CLO_Matrix;
class CLO_Vector;

// How stretch is measured: against the rest length (stiff) or with its optimal form.
enum CLO_StretchModel
{
    CLO_STRETCH_STIFF = 0,
    CLO_STRETCH_OPTIMAL = 1
};

class CLO_Forces_Mix : public CLO_Forces
{
public:
    // The deformation of one triangle against its material coordinates.
    struct FaceData
    {
        // From the corners' positions (m) and material coordinates (m).
        FaceData(const UT_Vector3 &x0, const UT_Vector3 &x1, const UT_Vector3 &x2,
                 const UT_Vector2 &uv0, const UT_Vector2 &uv1, const UT_Vector2 &uv2);

        // The deformation gradient's columns along u and v (no unit: m per m of material), their
        // directions and inverse lengths, and the weights of the corners in them.
        UT_Vector3 wu, wv, wuHat, wvHat;
        float invLenWu, invLenWv;
        float dwu[3], dwv[3];
        // The same along the diagonals q = (u - v)/sqrt(2) and p = (u + v)/sqrt(2).
        UT_Vector3 wq, wp, wqHat, wpHat;
        float invLenWq, invLenWp;
        float dwq[3], dwp[3];
        // The square root of the triangle's material area (m).
        float areaScale;
    };

    // Stretch, shear and bend of object obj's triangles and edges, scaled by their attributes.
    void calcSubclass(CLO_Forces_Output &out, CLO_GeometryHandle &handle, int obj,
                      const CLO_Vector &x, const UT_Vector2Array &uv, const CLO_Vector &v,
                      bool energy) const override;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForcesDopDescription();

    // The terms.  Each adds into what it is given (null: skipped) and
    // assigns the term's energy.
    // Stretch: k (N/m) and damping c (N s/m) against restScale (the rest length over the material
    // length, no unit); energy in J.
    static void calcStretch(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                            CLO_Matrix *dfdx, CLO_Matrix *dfdv, CLO_StretchModel model, float k,
                            float c, float restScale, const FaceData &fd, const int pts[3],
                            const CLO_Vector &vel);
    // Shear as the angle between the u and v directions, and as the stretch of the diagonals.
    static void calcShear_BW(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                             CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                             const FaceData &fd, const int pts[3], const CLO_Vector &vel);
    static void calcShear_CK(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                             CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                             float restScale, const FaceData &fd, const int pts[3],
                             const CLO_Vector &vel);
    // Bend as the hinge angle (rad) against restAngle (rad), k in N m/rad^2, damping c in
    // N m s/rad^2; points (o0, a, b, o1): the hinge a-b with wing points o0 and o1.
    static void calcBend_BW(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                            CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                            float restAngle, const int pts[4], const CLO_Vector &pos,
                            const CLO_Vector &vel);
    // Points (o0, o1, b, a).
    void calcBend_BMF(float &energy, CLO_Vector &force, CLO_Vector *dampForce, CLO_Matrix *dfdx,
                      CLO_Matrix *dfdv, float k, float c, float restAngle, const int pts[4],
                      const CLO_Vector &pos, const CLO_Vector &vel) const;

    // A rest angle in degrees brought into [-180, 180], in radians.
    static float wrapRestAngle(float degrees);

protected:
    // Made by the data factory only.
    explicit CLO_Forces_Mix(const SIM_DataFactory *factory);
    ~CLO_Forces_Mix() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_Forces_Mix)
};

#endif
