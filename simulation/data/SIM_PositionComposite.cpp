/*
 * Builds one object-to-world transform out of the positions held as sub-data, choosing the method
 * from an option. Only the transform is overridden, so the inverse, orientation, position and
 * point conversions come from the SIM_Position defaults. Nothing is cached: the sub-data and the
 * option are read again on each call.
 */
#include "SIM_PositionComposite.h"

#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_Utils.h"

SIM_PositionComposite::SIM_PositionComposite(const SIM_DataFactory *factory)
    : SIM_Position(factory), SIM_OptionsUser(this)
{
}

SIM_PositionComposite::~SIM_PositionComposite() {}

void
SIM_PositionComposite::getTransformSubclass(UT_DMatrix4 &xform) const
{
    // Set first because the early return and an unknown option value both leave it as the answer,
    // and the product below starts from it.
    xform.identity();
    SIM_ConstDataArray found;
    filterConstSubData(found, nullptr, SIM_DataFilterByType("SIM_Position"), nullptr,
                       SIM_DataFilterNone());
    UT_PtrArray<const SIM_Position *> positions;
    SIMconvertConstArray(found, positions, "SIM_Position", false);
    const int n = (int)positions.entries();
    if (n == 0)
        return;

    UT_String op;
    getOptions().getOptionS("poscompositeop", op);
    if (op == "first")
        positions(0)->getTransform(xform);
    else if (op == "inorder" || op == "reverse")
    {
        const bool reverse = (op == "reverse");
        for (int k = 0; k < n; ++k)
        {
            UT_DMatrix4 m;
            positions(reverse ? n - 1 - k : k)->getTransform(m);
            // Vectors are rows, so the matrix on the right acts last: with A and B, "inorder"
            // gives A * B and a point passes through A first. With n = 3, "reverse" visits 2, 1,
            // 0.
            xform = xform * m;
        }
    }
    else if (op == "blend")
    {
        UT_Vector3 sum(0, 0, 0);
        UT_Quaternion qsum(0, 0, 0, 0), first;
        for (int i = 0; i < n; ++i)
        {
            UT_Vector3 p;
            UT_Quaternion q;
            positions(i)->getPosition(p);
            positions(i)->getOrientation(q);
            sum += p;
            // q and -q are the same rotation: summed as they come, a
            // rotation and its negative would cancel out.
            if (i == 0)
                first = q;
            else if (q.dot(first) < 0)
                q = -q;
            qsum += q;
        }
        sum *= 1.0f / (fpreal32)n;
        qsum /= (fpreal32)n;
        // A mean of differing unit quaternions is shorter than 1. For 0 and 90 degrees about z it
        // is (z 0.354, w 0.854), length 0.924; normalized, it is the 45 degree rotation.
        qsum.normalize();
        qsum.getTransformMatrix(xform);
        xform.translate(sum);
    }
}

const SIM_DopDescription *
SIM_PositionComposite::getPositionCompositeDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMposcompositeopName, nullptr, &SIMposcompositeopMenu),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "positioncomposite",
                                                   "Position Composite", "Position",
                                                   "SIM_PositionComposite", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_PositionComposite, SIM_Position, "Position Composite",
                       getPositionCompositeDopDescription())
