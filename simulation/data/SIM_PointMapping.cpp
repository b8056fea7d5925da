/*
 * Finds a point by the value of one of its attributes, through a hash table filled on demand. A
 * lookup first calls initAlternateRepresentation, so that the table can be filled from the parent
 * geometry, and then searches it. The fill takes the attribute named by the option, trying an
 * integer one before a float one, and enters the points in order of their numbers.
 */
#include "SIM_PointMapping.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "UT_Hash_Int.h"

SIM_PointMapping::SIM_PointMapping(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_PointMapping::~SIM_PointMapping() {}

int
SIM_PointMapping::getPointWithAttributeValue(int value) const
{
    initAlternateRepresentation();
    UT_Thing ptnum;
    if (!myTable.findSymbol(UT_Hash_Int(value), &ptnum))
        return -1;
    return ptnum.asInt();
}

void
SIM_PointMapping::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    myTable.clear();
}

void
SIM_PointMapping::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    // Clearing comes before the early return, so a parent without geometry leaves an empty table,
    // and lookups give -1 instead of a point from earlier geometry.
    myTable.clear();
    GU_DetailHandle gdh;
    if (!SIM_Geometry::castWithGeometry(&parent, gdh))
        return;
    const GU_Detail *gdp = gdh.readLock();
    if (gdp)
    {
        UT_String name;
        getOptions().getOptionS("attributename", name);
        const GEO_PointList &pts = gdp->points();
        // A negative offset means that no integer attribute of this name and size exists; the
        // float search follows, and if that fails too the table stays empty.
        int off = gdp->pointAttribs().getOffset(name.nonNullBuffer(), 4, GB_ATTRIB_INT);
        if (off >= 0)
        {
            for (int i = 0; i < pts.entries(); ++i)
                myTable.addSymbol(UT_Hash_Int(*pts(i)->castAttribData<int>(off)), UT_Thing(i));
        }
        else if ((off = gdp->pointAttribs().getOffset(name.nonNullBuffer(), 4,
                                                      GB_ATTRIB_FLOAT)) >= 0)
        {
            // The cast truncates towards zero: 2.9 is filed under 2, and both -0.5 and 0.5 under
            // 0.
            for (int i = 0; i < pts.entries(); ++i)
                myTable.addSymbol(UT_Hash_Int((int)*pts(i)->castAttribData<fpreal32>(off)),
                                  UT_Thing(i));
        }
    }
    gdh.unlock(gdp);
}

int64
SIM_PointMapping::getMemorySizeSubclass() const
{
    return SIM_Data::getMemorySizeSubclass() + myTable.getMemUsage();
}

SIM_IMPLEMENT_DATATYPE(SIM_PointMapping, SIM_Data, "Point Mapping",
                       SIM_Data::getEmptyDopDescription())
