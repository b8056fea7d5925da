/*
 * Makes velocities divergence free in two forms. The solve step handles grids: it looks up the
 * optional companion fields, shapes the outputs like the velocity and leaves the projection to the
 * velocity field. The particle form builds a weighted neighbour graph, makes it symmetric, solves
 * a sparse pressure system by conjugate gradients and adds the pressure gradient to each point's
 * velocity. Its solver callbacks reach the matrix through a file-level pointer that is set only
 * around the solve.
 */
#include "GAS_ProjectNonDivergent.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_IndexField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_IntArray.h"
#include "UT_MatrixIterSolver.h"
#include "UT_SparseMatrix.h"
#include "UT_Vector.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
// A neighbour of the particle form: a point number, or ~g for virtual
// neighbour g.
struct gasPointAdjacency
{
    // Starts as 1 for a real neighbour or the missing count for a virtual one; real pairs are
    // averaged later so both directions agree.
    float myWeight;
    int myIndex;
};

// The solver callbacks receive only vectors, so the matrix travels through this pointer. It is
// shared by the whole process, so only one particle solve may run at a time.
const UT_SparseMatrix *glbTheAMatrix = nullptr;

UT_Vector3
direction(const UT_Vector3 &from, const UT_Vector3 &to)
{
    UT_Vector3 d = to - from;
    const float len2 = d.length2();
    // Coincident points have no direction: their near-zero difference is returned as it is, which
    // avoids dividing by 0.
    if (len2 > FLT_MIN && len2 != 1)
        d /= std::sqrt(len2);
    return d;
}
} // namespace

GAS_ProjectNonDivergent::GAS_ProjectNonDivergent(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_ProjectNonDivergent::~GAS_ProjectNonDivergent() {}

bool
GAS_ProjectNonDivergent::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_VectorField *velocity = getVectorField(obj, "velocity");
    if (!velocity)
        return true;
    SIM_ScalarField *collision = getScalarField(obj, "collision");
    SIM_ScalarField *surface = getScalarField(obj, "surface");
    SIM_ScalarField *pressure = getScalarField(obj, "pressure");
    SIM_ScalarField *divergence = getScalarField(obj, "divergence");
    SIM_IndexField *component = getIndexField(obj, "component");
    // The output grids take the velocity's layout before the projection writes into them.
    if (pressure)
        pressure->matchField(velocity);
    if (component)
        component->matchField(velocity);
    velocity->projectToNonDivergent(surface ? surface->getField() : nullptr,
                                    collision ? collision->getField() : nullptr,
                                    pressure ? pressure->getField() : nullptr,
                                    getOptions().getOptionB("preservebubble"),
                                    divergence ? divergence->getField() : nullptr,
                                    component ? component->getField() : nullptr);
    velocity->handleModification();
    if (pressure)
        pressure->handleModification();
    if (component)
        component->handleModification();
    return true;
}

void
GAS_ProjectNonDivergent::gas_AMult(const UT_Vector &x, UT_Vector &b)
{
    glbTheAMatrix->multVec(x, b);
}

void
GAS_ProjectNonDivergent::gas_ASolve(const UT_Vector &r, UT_Vector &z)
{
    // The preconditioner is the identity: z is a copy of r, which reduces the solve to plain
    // conjugate gradients.
    z.zero();
    for (int i = z.getNL(); i <= z.getNH(); ++i)
        z(i) = r(i);
}

void
GAS_ProjectNonDivergent::projectToNonDivergent(GU_Detail *gdp)
{
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    GEO_AttributeHandle ph = gdp->getPointAttribute("pscale");
    if (!vh.isAttributeValid() || !ph.isAttributeValid())
        return;
    const GEO_PointList &pts = gdp->points();
    const int n = (int)pts.entries();
    if (n == 0)
        return;
    std::vector<UT_Vector3> pos(n), vel(n);
    std::vector<float> radius(n);
    GEO_PointTree tree;
    for (int i = 0; i < n; ++i)
    {
        ph.setElement(pts(i));
        vh.setElement(pts(i));
        pos[i] = UT_Vector3(pts(i)->getPos().x(), pts(i)->getPos().y(), pts(i)->getPos().z());
        vel[i] = vh.getV3();
        radius[i] = ph.getF();
        tree.appendPtRadius(pos[i], i, radius[i]);
    }

    std::vector<std::vector<gasPointAdjacency>> adj(n);
    std::vector<UT_Vector3> virtuals;
    UT_IntArray close;
    for (int i = 0; i < n; ++i)
    {
        // The query also returns point i itself, which is skipped below. Each hit adds the vector
        // from the neighbour to i, so d ends up pointing away from the crowd.
        tree.findAllCloseIdx(pos[i], radius[i], close);
        int c = 0;
        UT_Vector3 d(0, 0, 0);
        for (unsigned e = 0; e < close.entries(); ++e)
        {
            const int j = close(e);
            if (j == i)
                continue;
            adj[i].push_back({1.0f, j});
            d += pos[i] - pos[j];
            ++c;
        }
        // A point with fewer than six neighbours is treated as lying at a free surface. One
        // virtual neighbour on its open side stands for the missing ones: with c = 4 it gets
        // weight 2, bringing the total to 6. A lone point has d = 0, so its virtual neighbour sits
        // on the point itself.
        if (c < 6)
        {
            const float len2 = d.length2();
            if (len2 > FLT_MIN && len2 != 1)
                d /= std::sqrt(len2);
            const int g = (int)virtuals.size();
            virtuals.push_back(pos[i] + d);
            // Storing ~g keeps virtual indices negative: g = 0 becomes -1 and cannot be confused
            // with point 0.
            adj[i].push_back({(float)(6 - c), ~g});
        }
    }
    for (int i = 0; i < n; ++i)
        for (size_t e = 0; e < adj[i].size(); ++e)
        {
            const int j = adj[i][e].myIndex;
            if (j < 0 || j == i)
                continue;
            size_t back = 0;
            while (back < adj[j].size() && adj[j][back].myIndex != i)
                ++back;
            // Differing radii can make i see j but not the reverse. The missing entry is added
            // with weight 0, so the average below gives both sides 0.5; a mutual pair stays at 1.
            // Meeting the pair again from j averages two equal weights and changes nothing.
            // Conjugate gradients need this symmetry.
            if (back == adj[j].size())
                adj[j].push_back({0.0f, i});
            const float w = 0.5f * (adj[i][e].myWeight + adj[j][back].myWeight);
            adj[i][e].myWeight = w;
            adj[j][back].myWeight = w;
        }

    auto neighbour = [&](int j) { return j >= 0 ? pos[j] : virtuals[~j]; };
    UT_Vector b(0, n - 1), x(0, n - 1);
    b.zero();
    x.zero();
    UT_SparseMatrix A(n, n);
    for (int i = 0; i < n; ++i)
        for (const gasPointAdjacency &a : adj[i])
        {
            const UT_Vector3 nij = direction(pos[i], neighbour(a.myIndex));
            // A virtual neighbour moves with its point, so it adds nothing to the divergence in b.
            const UT_Vector3 vj = a.myIndex >= 0 ? vel[a.myIndex] : vel[i];
            b(i) += a.myWeight * dot(nij, vj - vel[i]);
            // Each row is the negated graph Laplacian. A virtual neighbour has pressure 0 and so
            // appears only on the diagonal: four mutual neighbours and one virtual of weight 2
            // give a diagonal of 6 and four entries of -1.
            A.addToElement(i, i, a.myWeight);
            if (a.myIndex >= 0)
                A.addToElement(i, a.myIndex, -a.myWeight);
        }
    A.compile();
    glbTheAMatrix = &A;
    const int k = (int)std::cbrt((double)n);
    // x starts at zero, and the last argument grows with the cube root of the point count: 100
    // points give k = 4 and 3 * (12 + 10) = 66.
    UT_MatrixIterSolver::PCG(gas_AMult, gas_ASolve, n, x, b, 0.001, 2, 3 * (3 * k + 10));
    glbTheAMatrix = nullptr;

    for (int i = 0; i < n; ++i)
    {
        UT_Vector3 c(0, 0, 0);
        for (const gasPointAdjacency &a : adj[i])
        {
            const UT_Vector3 nij = direction(pos[i], neighbour(a.myIndex));
            const double pj = a.myIndex >= 0 ? x(a.myIndex) : 0.0;
            // Because the matrix is the negated Laplacian, the pressure gradient is added, not
            // subtracted. Virtual neighbours again count as pressure 0, matching the rows built
            // above.
            c += nij * (float)(a.myWeight * (pj - x(i)));
        }
        vh.setElement(pts(i));
        vh.setV3(vel[i] + c);
    }
}

const SIM_DopDescription *
GAS_ProjectNonDivergent::getDopDescription()
{
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theSurface("surface", "Surface Field");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theDivergence("divergence", "Goal Divergence Field");
    static PRM_Name thePressure("pressure", "Pressure Field");
    static PRM_Name theComponent("component", "Component Index");
    static PRM_Name theBubble("preservebubble", "Preserve Bubbles");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_STRING, 1, &theDivergence),
        PRM_Template(PRM_STRING, 1, &thePressure),
        PRM_Template(PRM_STRING, 1, &theComponent),
        PRM_Template(PRM_TOGGLE, 1, &theBubble, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasprojectnondivergent",
                                             "Gas Project Non Divergent", "ProjectNonDivergent",
                                             "GAS_ProjectNonDivergent", theTemplates);
    // The tokens above have to match the strings solveGasSubclass looks its fields and options up
    // by.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ProjectNonDivergent, GAS_SubSolver, "Gas ProjectNonDivergent",
                       getDopDescription())
