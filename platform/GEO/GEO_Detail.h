#ifndef GEO_DETAIL_H
#define GEO_DETAIL_H

#include "GB_Detail.h"
#include "GEO_AttributeHandle.h"
#include "GEO_AttributeOwner.h"
#include "GEO_StdAttributes.h"

class GEO_Point;
class GEO_Primitive;

// A detail with primitive kinds, standard attributes and the whole-detail
// operations (merge, transform).
class GEO_Detail : public GB_Detail
{
public:
    GEO_Detail() = default;
    ~GEO_Detail() override;

    // Appends a point.  With a source point of this detail, the new point
    // copies its position and attribute values; else it is at (0, 0, 0, 1)
    // with default attributes.
    GEO_Point *insertPoint(const GEO_Point *src = nullptr);
    // Appends an empty primitive of the type (GEO_PrimTypeCompat.h); null for
    // a type this detail cannot make.
    GEO_Primitive *appendPrimitive(unsigned type);

    static const char *getStdAttributeName(GEO_Standard_Attributes which);

    GB_AttributeDict *getAttribDict(GEO_AttributeOwner owner);
    const GB_AttributeDict *getAttribDict(GEO_AttributeOwner owner) const;

    // The colour "Cd" (3 floats, default 1, 1, 1): its offset, or -1.
    int addDiffuseAttribute(GEO_AttributeOwner owner);
    int findDiffuseAttribute(GEO_AttributeOwner owner) const;
    // The velocity "v" (3 floats, float or vector storage): its offset or -1.
    int findVelocityAttribute(GEO_AttributeOwner owner) const;

    GEO_AttributeHandle getPointAttribute(const char *name);
    GEO_AttributeHandle getPrimAttribute(const char *name);
    GEO_AttributeHandle getVertexAttribute(const char *name);
    GEO_AttributeHandle getDetailAttribute(const char *name);

    // Appends the primitives of the source (those of prim_group when given)
    // with the points they use (every source point without a group), their
    // attribute values and their groups.  Attributes this detail lacks are
    // added; a name held here with another size or type is not copied.
    // merge_prim_group 0 leaves prim_group itself out of the copied groups;
    // internal groups come only with keep_internal_groups.  ptredirect, when
    // given, receives for every source point number its new point (null for
    // points not merged).  Primitives always go after the existing ones.
    void merge(const GEO_Detail &src, const GB_PrimitiveGroup *prim_group = nullptr,
               int merge_prim_group = 1, int insert_at_head = 0, GEO_Point **ptredirect = nullptr,
               bool keep_internal_groups = true);

    // Moves points by the matrix: the points of prim_group's primitives, else
    // those of pt_group, else all.  Unless just_P, the vector attributes of
    // those points turn with the 3x3 part ("N" with its inverse transpose),
    // keeping their lengths when keep_vector_lengths.
    void transform(const UT_Matrix4 &mat, const GB_PrimitiveGroup *prim_group = nullptr,
                   const GB_PointGroup *pt_group = nullptr, int just_P = 0,
                   int keep_vector_lengths = 1, int check_pasting = 1,
                   int neg_determinant_flip = 1, int update_ptnormals = 0,
                   void *change_record = nullptr);

    // Gives every attribute dictionary the layout of the model's (the
    // model's attributes first, at its offsets), so that whole records can be
    // copied from the model's elements.
    void sortAllAttributes(const GEO_Detail &model);

protected:
    // Makes a primitive of the type for this detail, not yet added.
    virtual GEO_Primitive *newPrimitive(unsigned type);
};

#endif
