#ifndef OP_OPTIONS_H
#define OP_OPTIONS_H

// An option set that knows parameter templates: it takes values from a
// template's defaults or from a node's parameters, blends two sets, and
// builds a transform from the standard transform parameters.
//
// Option types by template: toggle bool; other ordinals (menus) int;
// string string; float int when integer-valued with one component, else
// float, 2-, 3- or 4-vector by the number of components (more than four:
// the first four).  Switchers and templates without a token set nothing.
//
// Blending (interpolate) goes through the virtual getters: numbers,
// vectors and matrices linearly, quaternions spherically; ints, bools and
// strings take the first value below weight 0.5 and the second from 0.5.
// An option only one set has, or that the two sets hold with different
// types, takes the value of the set that has it / the nearer set.

#include "UT_Options.h"

class OP_Node;
class PRM_Template;
class UT_String;

class OP_Options : public UT_Options
{
public:
    OP_Options();
    OP_Options(const OP_Options &src);
    ~OP_Options() override;

    OP_Options &operator=(const OP_Options &src)
    {
        UT_Options::operator=(src);
        return *this;
    }

    // The option named by the template's token, from its defaults.
    void setOptionFromTemplateDefault(const PRM_Template &tpl);
    // The option named by the template's token, from the node's parameter
    // at parmindex at that time; the template's defaults when there is no
    // node or no such parameter.
    void setOptionFromTemplate(const OP_Node *node, const PRM_Template &tpl, int parmindex,
                               fpreal64 time);
    // Every template of a list up to its terminator, from its defaults.
    void setOptionsFromTemplateDefaults(const PRM_Template *list);

    // This set becomes the blend of first and second at weight (0 first,
    // 1 second); either may be this set.  One optionChanged(null).
    void interpolate(const OP_Options &first, const OP_Options &second, fpreal64 weight);

    // The transform of the standard transform parameters (PRM_Shared.h):
    // T(-p) * X * T(p), X the scale (s times the uniform scale), rotation
    // (r in degrees, in the "xyz" order) and translation (t) in the "trs"
    // order.  Missing options: no translation, rotation or pivot, scale 1,
    // orders SRT and XYZ.
    void getTransformFromOptions(UT_DMatrix4 &xform) const;
    UT_DMatrix4 getTransformFromOptions() const;

    virtual void getInterpolatedInt(int64 &result, const char *name, int64 v1, int64 v2,
                                    fpreal64 weight) const;
    virtual void getInterpolatedBool(bool &result, const char *name, bool v1, bool v2,
                                     fpreal64 weight) const;
    virtual void getInterpolatedFpreal(fpreal64 &result, const char *name, fpreal64 v1,
                                       fpreal64 v2, fpreal64 weight) const;
    virtual void getInterpolatedString(UT_String &result, const char *name, const UT_String &v1,
                                       const UT_String &v2, fpreal64 weight) const;
    virtual void getInterpolatedVector2(UT_Vector2 &result, const char *name,
                                        const UT_Vector2 &v1, const UT_Vector2 &v2,
                                        fpreal64 weight) const;
    virtual void getInterpolatedVector3(UT_Vector3 &result, const char *name,
                                        const UT_Vector3 &v1, const UT_Vector3 &v2,
                                        fpreal64 weight) const;
    virtual void getInterpolatedVector4(UT_Vector4 &result, const char *name,
                                        const UT_Vector4 &v1, const UT_Vector4 &v2,
                                        fpreal64 weight) const;
    virtual void getInterpolatedQuaternion(UT_Quaternion &result, const char *name,
                                           const UT_Quaternion &v1, const UT_Quaternion &v2,
                                           fpreal64 weight) const;
    virtual void getInterpolatedMatrix3(UT_Matrix3 &result, const char *name,
                                        const UT_Matrix3 &v1, const UT_Matrix3 &v2,
                                        fpreal64 weight) const;
    virtual void getInterpolatedMatrix4(UT_Matrix4 &result, const char *name,
                                        const UT_Matrix4 &v1, const UT_Matrix4 &v2,
                                        fpreal64 weight) const;

private:
    // Sets the option of tpl from per-component numbers or texts.
    template <typename SOURCE> void setFromSource(const PRM_Template &tpl, const SOURCE &src);
};

#endif
