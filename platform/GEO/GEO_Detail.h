#ifndef GEO_DETAIL_H
#define GEO_DETAIL_H

#include "GB_Detail.h"
#include "GEO_AttributeHandle.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Primitive.h"
#include "GEO_StdAttributes.h"

#include <new>

class GEO_MetaExpression;
class UT_BoundingBox;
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
    // points not merged).  The new primitives go after the existing ones,
    // or before them with insert_at_head (points always go last).
    void merge(const GEO_Detail &src, const GB_PrimitiveGroup *prim_group = nullptr,
               int merge_prim_group = 1, int insert_at_head = 0, GEO_Point **ptredirect = nullptr,
               bool keep_internal_groups = true);

    // Moves points by the matrix: the points of prim_group's primitives, else
    // those of pt_group, else all.  Unless just_P, the vector attributes of
    // those points turn with the 3x3 part ("N" with its inverse transpose),
    // keeping their lengths when keep_vector_lengths.  Quadrics and volumes
    // (those of prim_group, those centred on a pt_group point, or all) take
    // the 3x3 part into their own transforms.  With neg_determinant_flip, a
    // mirroring matrix reverses the faces and hulls it moves (not for a
    // point group alone); update_ptnormals then recomputes "N" on points.
    // Pasted surfaces do not exist here, so check_pasting has no effect.
    void transform(const UT_Matrix4 &mat, const GB_PrimitiveGroup *prim_group = nullptr,
                   const GB_PointGroup *pt_group = nullptr, int just_P = 0,
                   int keep_vector_lengths = 1, int check_pasting = 1,
                   int neg_determinant_flip = 1, int update_ptnormals = 0,
                   void *change_record = nullptr);

    // Gives every attribute dictionary the layout of the model's (the
    // model's attributes first, at its offsets), so that whole records can be
    // copied from the model's elements.
    void sortAllAttributes(const GEO_Detail &model);

    // Box of the first three components of a float or vector attribute over
    // the points (of the group, when given), missing components as 0;
    // false, with the box left empty, when there is no such attribute or
    // no point.
    bool getPointAttribBBox(const char *name, UT_BoundingBox *bbox,
                            const GB_PointGroup *group = nullptr) const;
    // The same over every vertex of the primitives (of the group).
    bool getVertexAttribBBox(const char *name, UT_BoundingBox *bbox,
                             const GB_PrimitiveGroup *group = nullptr) const;

    // Sets the point normals "N" (when the vector attribute exists) to the
    // area-weighted mean of the normals of the primitives using each point.
    void computePointNormals();

    // Exchanges the whole contents (elements, attributes, groups) with the
    // other detail.
    void swapDetail(GEO_Detail &other);

    // The summed field of the metaballs (of the group, when given); null
    // when there are none.  The caller deletes it.
    GEO_MetaExpression *getMetaExpression(const GB_PrimitiveGroup *group = nullptr) const;

protected:
    // Makes a primitive of the type for this detail, not yet added.
    virtual GEO_Primitive *newPrimitive(unsigned type);
    // A primitive of the class in this detail's primitive memory.
    template <typename T> T *makePrimitive()
    {
        T *prim = new (allocPrimitiveBlock(sizeof(T))) T(this);
        static_cast<GEO_Primitive *>(prim)->myBlockSize = uint32(sizeof(T));
        return prim;
    }
};

#endif
