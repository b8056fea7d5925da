/*
 * Inverts 3x3 matrices, splits them into rotation and scale, builds orientation frames and prints
 * them, for floats and doubles. The eigenvalue and singular value work is done in Eigen doubles
 * whatever T is, and narrowed to T at the end. Frames are stored with their axes as rows. The
 * integer results are 0 for a regular matrix and 1 otherwise, with singularity judged relative to
 * the matrix's own size.
 */
#include "UT_Matrix3.h"

#include "UT_Quaternion.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include <ostream>

namespace
{
typedef Eigen::Matrix3d EMat;

template <typename T>
EMat toEigen(const UT_Matrix3T<T> &m)
{
    EMat e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            e(i, j) = fpreal64(m(i, j));
    return e;
}

template <typename T>
void fromEigen(const EMat &e, UT_Matrix3T<T> &m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = T(e(i, j));
}

template <typename T>
UT_Vector3T<T> row(const UT_Matrix3T<T> &m, int i)
{
    return UT_Vector3T<T>(m(i, 0), m(i, 1), m(i, 2));
}

template <typename T>
void setRow(UT_Matrix3T<T> &m, int i, const UT_Vector3T<T> &v)
{
    m(i, 0) = v.x();
    m(i, 1) = v.y();
    m(i, 2) = v.z();
}
} // namespace

template <typename T>
int UT_Matrix3T<T>::invert(UT_Matrix3T &result) const
{
    // Cofactors of the first row; they give the determinant and, divided by it, the first column
    // of the inverse.
    const T c00 = myM[1][1] * myM[2][2] - myM[1][2] * myM[2][1];
    const T c01 = myM[1][2] * myM[2][0] - myM[1][0] * myM[2][2];
    const T c02 = myM[1][0] * myM[2][1] - myM[1][1] * myM[2][0];
    const T det = myM[0][0] * c00 + myM[0][1] * c01 + myM[0][2] * c02;
    // Hadamard: |det| is at most the product of the row lengths.
    const T bound = row(*this, 0).length() * row(*this, 1).length() * row(*this, 2).length();
    // The relative bound makes uniform scale irrelevant: 0.001 times the identity has determinant
    // and bound both 1e-9 and passes. The negated comparison also rejects NaN, and result is left
    // untouched on failure.
    if (!(std::abs(det) > T(64) * std::numeric_limits<T>::epsilon() * bound))
        return 1;
    const T inv = T(1) / det;
    // Built apart from result, since invert() passes this same matrix as the target.
    UT_Matrix3T r;
    r.myM[0][0] = c00 * inv;
    r.myM[1][0] = c01 * inv;
    r.myM[2][0] = c02 * inv;
    r.myM[0][1] = (myM[0][2] * myM[2][1] - myM[0][1] * myM[2][2]) * inv;
    r.myM[1][1] = (myM[0][0] * myM[2][2] - myM[0][2] * myM[2][0]) * inv;
    r.myM[2][1] = (myM[0][1] * myM[2][0] - myM[0][0] * myM[2][1]) * inv;
    r.myM[0][2] = (myM[0][1] * myM[1][2] - myM[0][2] * myM[1][1]) * inv;
    r.myM[1][2] = (myM[0][2] * myM[1][0] - myM[0][0] * myM[1][2]) * inv;
    r.myM[2][2] = (myM[0][0] * myM[1][1] - myM[0][1] * myM[1][0]) * inv;
    result = r;
    return 0;
}

template <typename T>
int UT_Matrix3T<T>::invert()
{
    return invert(*this);
}

template <typename T>
int UT_Matrix3T<T>::safeInvertSymmetric(T tol)
{
    EMat a = toEigen(*this);
    // Averaging with the transpose removes any asymmetry, because the solver reads only one
    // triangle; eval() keeps the transpose from reading entries already overwritten.
    a = 0.5 * (a + a.transpose()).eval();
    Eigen::SelfAdjointEigenSolver<EMat> eig;
    // The closed-form solver is fast but less accurate. It serves to choose the branch; the
    // pseudo-inverse below solves again iteratively.
    eig.computeDirect(a);
    const Eigen::Vector3d lambda = eig.eigenvalues();
    const fpreal64 big = lambda.cwiseAbs().maxCoeff();
    // A zero matrix, or one with NaN or infinite eigenvalues, has no usable scale to set a cutoff
    // from and yields zero.
    if (!(big > 0.0) || !std::isfinite(big))
    {
        zero();
        return 1;
    }
    const fpreal64 cut = fpreal64(tol) * big;
    if ((lambda.array().abs() > cut).all())
    {
        // Regular: the direct inverse is the more accurate.
        UT_Matrix3T<fpreal64> d;
        fromEigen(a, d);
        if (d.invert() == 0)
        {
            *this = UT_Matrix3T(d);
            return 0;
        }
    }
    // Pseudo-inverse over the directions that carry weight.
    eig.compute(a);
    const Eigen::Vector3d l = eig.eigenvalues();
    const EMat &v = eig.eigenvectors();
    Eigen::Vector3d inv;
    // Eigenvalues 4, 2 and 0.001 with tol 0.01 give cut 0.04 and inverse weights 0.25, 0.5 and 0,
    // so the weak direction is dropped instead of blown up.
    for (int i = 0; i < 3; ++i)
        inv[i] = std::abs(l[i]) > cut ? 1.0 / l[i] : 0.0;
    fromEigen(EMat(v * inv.asDiagonal() * v.transpose()), *this);
    return 1;
}

template <typename T>
int UT_Matrix3T<T>::splitRotationScale(UT_Matrix3T &rotation, UT_Matrix3T &scale, T tol) const
{
    const EMat a = toEigen(*this);
    Eigen::JacobiSVD<EMat> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    EMat u = svd.matrixU();
    const EMat v = svd.matrixV();
    Eigen::Vector3d sigma = svd.singularValues();
    // A reflection goes into the scale, so that the rotation is proper.
    if ((u * v.transpose()).determinant() < 0.0)
    {
        // Negating the column and its singular value together leaves the product unchanged. Eigen
        // sorts the values in decreasing order, so the smallest takes the sign: diag(3, 2, -1)
        // splits into the identity and scale diag(3, 2, -1).
        u.col(2) = -u.col(2);
        sigma[2] = -sigma[2];
    }
    // this = (U S U^T) (U V^T)
    fromEigen(EMat(u * v.transpose()), rotation);
    fromEigen(EMat(u * sigma.asDiagonal() * u.transpose()), scale);
    const fpreal64 smax = std::abs(svd.singularValues()[0]);
    const fpreal64 smin = std::abs(svd.singularValues()[2]);
    // Both outputs are filled even when this returns 1; a zero matrix also ends there, as 0 > 0 is
    // false.
    return smin > fpreal64(tol) * smax ? 0 : 1;
}

// Gram-Schmidt on the first two rows; the old third row is ignored and replaced by their cross
// product. Rows (2, 0, 0) and (1, 1, 0) become (1, 0, 0), (0, 1, 0) and (0, 0, 1).
template <typename T>
void UT_Matrix3T<T>::getBasis()
{
    UT_Vector3T<T> r0 = row(*this, 0), r1 = row(*this, 1);
    const T tiny = std::numeric_limits<T>::min();
    if (!(r0.length2() > tiny))
        r0.assign(1, 0, 0);
    r0.normalize();
    r1 -= r0 * r0.dot(r1);
    // When row 1 is nearly parallel to row 0, what remains is rounding noise, so a perpendicular
    // is chosen instead. The test rereads the original row 1, so the rows may be stored only after
    // it.
    if (!(r1.length2() > T(64) * std::numeric_limits<T>::epsilon() * row(*this, 1).length2()) ||
        !(r1.length2() > tiny))
        r1.arbitraryPerp(r0);
    r1.normalize();
    setRow(*this, 0, r0);
    setRow(*this, 1, r1);
    setRow(*this, 2, r0.cross(r1));
}

template <typename T>
void UT_Matrix3T<T>::orient(const UT_Vector3T<T> &dir, T pscale, const UT_Vector3T<T> *scale,
                            const UT_Vector3T<T> *up, const UT_Quaternion *rot)
{
    UT_Vector3T<T> z = dir;
    UT_Matrix3T frame(T(1));
    // A zero direction leaves the frame at the identity; rot and the scales still apply.
    if (z.length2() > std::numeric_limits<T>::min())
    {
        z.normalize();
        bool done = false;
        if (up)
        {
            UT_Vector3T<T> x = up->cross(z);
            // Fails when up is zero or almost parallel to dir, where the cross product fixes no
            // side axis; the quaternion then supplies the frame. Otherwise dir (1, 0, 0) with up
            // (0, 1, 0) gives x = (0, 0, -1) and y = (0, 1, 0).
            if (x.length2() > T(64) * std::numeric_limits<T>::epsilon() * up->length2())
            {
                x.normalize();
                setRow(frame, 0, x);
                setRow(frame, 1, z.cross(x));
                setRow(frame, 2, z);
                done = true;
            }
        }
        if (!done)
        {
            UT_Quaternion q;
            q.updateFromVectors(UT_Vector3(0, 0, 1), UT_Vector3(z));
            UT_Matrix3T<fpreal64> m;
            q.getRotationMatrix(m);
            frame = UT_Matrix3T(m);
        }
    }
    if (rot)
    {
        UT_Matrix3T<fpreal64> m;
        rot->getRotationMatrix(m);
        // With row vectors the left factor acts first, so rot turns the object in its own space
        // before the frame aims it.
        frame = UT_Matrix3T(m) * frame;
    }
    UT_Vector3T<T> s(pscale);
    if (scale)
        s *= *scale;
    frame.prescale(s.x(), s.y(), s.z());
    *this = frame;
}

template <typename T>
void UT_Matrix3T<T>::orient(const UT_Vector3T<T> &v0, const UT_Vector3T<T> &v1, bool normalize)
{
    UT_Vector3T<T> x = v0;
    UT_Vector3T<T> z = v0.cross(v1);
    // Lies in the plane of v0 and v1, on v1's side. Unnormalised, (2, 0, 0) and (1, 1, 0) give y =
    // (0, 4, 0) and z = (0, 0, 2); parallel inputs make both zero.
    UT_Vector3T<T> y = z.cross(x);
    if (normalize)
    {
        x.normalize();
        y.normalize();
        z.normalize();
    }
    setRow(*this, 0, x);
    setRow(*this, 1, y);
    setRow(*this, 2, z);
}

template <typename T>
const char *UT_Matrix3T<T>::className()
{
    return sizeof(T) == sizeof(fpreal32) ? "UT_Matrix3" : "UT_DMatrix3";
}

template <typename T>
void UT_Matrix3T<T>::outAsciiNoName(std::ostream &os) const
{
    // The identity prints as [1 0 0] [0 1 0] [0 0 1], with no line end.
    for (int i = 0; i < 3; ++i)
    {
        if (i)
            os << ' ';
        os << '[' << myM[i][0] << ' ' << myM[i][1] << ' ' << myM[i][2] << ']';
    }
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Matrix3T<T> &m)
{
    m.outAsciiNoName(os);
    return os;
}

// The member bodies above are visible only here, so another element type would need its own
// instantiations.
template class UT_Matrix3T<fpreal32>;
template class UT_Matrix3T<fpreal64>;
template std::ostream &operator<<(std::ostream &, const UT_Matrix3T<fpreal32> &);
template std::ostream &operator<<(std::ostream &, const UT_Matrix3T<fpreal64> &);
