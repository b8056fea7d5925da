/*
 * Lets the shared guide build draw a matrix field, reducing each matrix to its Euclidean norm for
 * the plane colours and the iso-surface, or showing the nine components as coloured volumes.
 * getGuideField checks the field and fills in the callbacks. The surface density takes only a
 * position, so bindDensity first places the field, iso value and box in statics shared by the
 * whole class.
 */
#include "SIM_MatrixFieldVisualization.h"

#include "GU_Detail.h"
#include "SIM_MatrixField.h"
#include "SIM_Options.h"
#include "SIM_RawField.h"
#include "UT_Matrix3.h"
#include "sim_FieldGuide.h"

#include <cmath>

namespace
{
typedef sim_FieldGuide G;

// Box and smoke toggles with the "guide" prefix, no invert toggle.
const SIM_FieldVisualization::GuideKind theKind = {
    "matrixfieldvisualization", "MatrixFieldVisualization", "SIM_MatrixFieldVisualization",
    true, false, false, true, false};

float
normAt(const SIM_MatrixField &field, const UT_Vector3 &pos)
{
    return std::sqrt(field.getValue(pos).getEuclideanNorm2());
}
} // namespace

fpreal32
SIM_MatrixFieldVisualization::pointDensity(const UT_Vector3 &pos)
{
    if (!theCurrentField || !theCurrentBBox.isInside(pos))
        return 1.0f;
    // Negative where the norm is below the iso value: a norm of 5 with an iso value of 3 gives 2,
    // and a norm of 1 gives -2.
    return normAt(*theCurrentField, pos) - theCurrentIso;
}

const SIM_DopDescription *
SIM_MatrixFieldVisualization::getMatrixFieldVisualizationDopDescription()
{
    return guideDescription<theKind>();
}

bool
SIM_MatrixFieldVisualization::getGuideField(const SIM_RootData &root, const SIM_Options &options,
                                            GuideField &guide) const
{
    const SIM_MatrixField *field = getField();
    if (!field)
        return false;
    // Every component is needed, since the norm reads all nine; n = 5 is row 1, column 2.
    for (int n = 0; n < 9; ++n)
        if (!field->getField(n / 3, n % 3) || !field->getField(n / 3, n % 3)->field())
            return false;
    field->getBBox(guide.box);
    // Component (0, 0) stands for the grid because edge sampling leaves the diagonal at the cell
    // centres. indexToPos below must use the same component.
    setGuideRes(*field->getField(0, 0), guide);
    // Nine volume primitives, row-major; component (r, c) gets 0.5 on
    // channels r and c: the diagonal pure red, green and blue.
    guide.smoke = [field, &root](GU_Detail *gdp, const UT_Vector3 &) {
        // Counting first limits the colouring to the volumes appended here, leaving earlier
        // primitives alone.
        const int first = gdp->getNumPrimitives();
        field->addSmokeRepresentation(root, gdp);
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        for (int n = 0; n < 9 && first + n < gdp->getNumPrimitives(); ++n)
        {
            UT_Vector3 c(0, 0, 0);
            c[n / 3] += 0.5f;
            c[n % 3] += 0.5f;
            G::setColor(gdp->primitives()(first + n)->getAttribData(), cd, c);
        }
    };
    guide.indexToPos = [field](int x, int y, int z, UT_Vector3 &p) {
        return field->indexToPos(0, 0, x, y, z, p);
    };
    guide.density = pointDensity;
    // Taking the field back leaves a null pointer, for which pointDensity returns 1.
    guide.bindDensity = [field, &guide, &options](bool on) {
        theCurrentIso = (float)G::getF(options, "guideiso", 0.0);
        theCurrentBBox = guide.box;
        theCurrentField = on ? field : nullptr;
    };
    guide.colorAt = G::rampOf(options, [field](const UT_Vector3 &s) { return normAt(*field, s); });
    return true;
}

// The type name must stay that of SIM_MatrixField, because getField casts the stored untyped
// pointer straight back to it.
SIM_MatrixFieldVisualization::SIM_MatrixFieldVisualization(const SIM_DataFactory *factory)
    : SIM_FieldVisualization(factory, "SIM_MatrixField", false, &theKind)
{
}

SIM_IMPLEMENT_DATATYPE(SIM_MatrixFieldVisualization, SIM_Data, "MatrixFieldVisualization",
                       getMatrixFieldVisualizationDopDescription())
