#include "SIMHOST_GeometryWriter.h"

#include "GB_PrimitiveGroup.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Engine.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Geometry.h"
#include "SIM_MatrixField.h"
#include "SIM_Object.h"
#include "SIM_ScalarField.h"
#include "SIM_SimulationState.h"
#include "SIM_Utils.h"
#include "SIM_VectorField.h"
#include "UT_Matrix4.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// The length of a $F token at pos (2 or 3), 0 when there is none.
size_t
tokenAt(const std::string &pattern, size_t pos, int &digits)
{
    if (pattern.compare(pos, 2, "$F") != 0)
        return 0;
    digits = 0;
    if (pos + 2 < pattern.size() && pattern[pos + 2] >= '2' && pattern[pos + 2] <= '9')
    {
        digits = pattern[pos + 2] - '0';
        return 3;
    }
    return 2;
}
} // namespace

bool
SIMHOST_GeometryWriter::checkPattern(const std::string &pattern, std::string &error)
{
    int digits;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (tokenAt(pattern, i, digits))
            return true;
    error = "the geometry file pattern \"" + pattern + "\" needs $F for the frame number";
    return false;
}

std::string
SIMHOST_GeometryWriter::expandPattern(const std::string &pattern, int frame)
{
    std::string out;
    for (size_t i = 0; i < pattern.size();)
    {
        int digits = 0;
        size_t len = tokenAt(pattern, i, digits);
        if (!len)
        {
            out += pattern[i++];
            continue;
        }
        char num[32];
        std::snprintf(num, sizeof(num), "%0*d", digits, frame);
        out += num;
        i += len;
    }
    return out;
}

namespace
{
// Volume primitives of the fields of one type directly below the object,
// named after their data.
template <typename Field>
void
addFieldVolumes(const SIM_Object &obj, const char *type, GU_Detail &gdp)
{
    SIM_ConstDataArray fields;
    obj.filterConstSubData(fields, nullptr, SIM_DataFilterByType(type), nullptr,
                           SIM_DataFilterNone());
    for (unsigned i = 0; i < fields.entries(); ++i)
        static_cast<const Field *>(SIM_Data::castConstPointerToType(fields(i), type))
            ->addSmokeRepresentation(obj, &gdp);
}

// The guides of the field visualisations anywhere below the object (plane
// slices, iso-surfaces, streamers, arrows: in world space like the fields).
const char *const theFieldVisualizations[] = {
    "SIM_ScalarFieldVisualization", "SIM_VectorFieldVisualization",
    "SIM_MatrixFieldVisualization", "SIM_IndexFieldVisualization"};

void
addFieldGuides(const SIM_Object &obj, GU_Detail &gdp)
{
    for (const char *type : theFieldVisualizations)
    {
        SIM_ConstDataArray found;
        obj.filterConstSubData(found, nullptr, SIM_DataFilterByType(type), nullptr,
                               SIM_DataFilterAll());
        for (unsigned i = 0; i < found.entries(); ++i)
        {
            GU_DetailHandle gdh;
            gdh.allocateAndSet(new GU_Detail(), true);
            UT_DMatrix4 xform(1.0);
            if (!found(i)->buildGuideGeometry(obj, gdh, &xform,
                                              obj.getEngine().getSimulationTime()))
                continue;
            GU_Detail *guide = gdh.writeLock();
            if (guide)
            {
                guide->transform(UT_Matrix4(xform));
                gdp.merge(*guide);
            }
            gdh.unlock(guide);
        }
    }
}
} // namespace

void
SIMHOST_GeometryWriter::collect(const SIM_SimulationState &state, GU_Detail &out)
{
    const SIM_ObjectArray &objects = state.getObjects();
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        const SIM_Object *obj = objects(i);
        GU_Detail copy;
        if (const SIM_Geometry *geo = obj->getGeometry())
        {
            GU_DetailHandle gdh = geo->getGeometry();
            if (const GU_Detail *src = gdh.readLock())
            {
                copy.duplicate(*src);
                gdh.unlock(src);
                // The geometry's own transform, then the object's position.
                UT_DMatrix4 xform;
                SIMgetGeometryTransform(xform, *obj);
                copy.transform(UT_Matrix4(xform));
            }
        }
        // Fields lie in world space already.
        addFieldVolumes<SIM_ScalarField>(*obj, "SIM_ScalarField", copy);
        addFieldVolumes<SIM_VectorField>(*obj, "SIM_VectorField", copy);
        addFieldVolumes<SIM_MatrixField>(*obj, "SIM_MatrixField", copy);
        addFieldGuides(*obj, copy);
        if (!copy.getNumPoints() && !copy.getNumPrimitives())
            continue;
        // A group of the object's name that the geometry holds already
        // stays as it is.
        GB_PrimitiveGroup *group = static_cast<GB_PrimitiveGroup *>(
            copy.primitiveGroups().newGroup(obj->getName().nonNullBuffer()));
        if (group)
            for (int p = 0; p < copy.primitives().entries(); ++p)
                group->add(copy.primitives()(p));
        out.merge(copy);
    }
}

bool
SIMHOST_GeometryWriter::write(const SIM_SimulationState &state, const std::string &pattern,
                              int frame, std::string &path, std::string &error)
{
    path = expandPattern(pattern, frame);
    GU_Detail gdp;
    collect(state, gdp);
    // The name picks the format (.obj, .bgeo, else text); the old file
    // stays unless the new one is written whole.
    if (gdp.save(path.c_str(), 0) == 0)
        return true;
    error = "cannot write the geometry file " + path + ": " + std::strerror(errno);
    return false;
}
