#ifndef PRM_PARM_H
#define PRM_PARM_H

// The value of one parameter of a node, made from its template and seeded
// with the template's defaults.  Float and ordinal parameters hold one
// double per component (ranges that restrict values are applied when
// set); string parameters hold one owned text per component.  Values are
// constant over time.

#include "SYS_Types.h"

class PRM_Template;
class UT_String;

class PRM_Parm
{
public:
    explicit PRM_Parm(const PRM_Template &tpl);
    ~PRM_Parm();

    PRM_Parm(const PRM_Parm &) = delete;
    PRM_Parm &operator=(const PRM_Parm &) = delete;

    const PRM_Template *getTemplatePtr() const { return myTemplate; }
    const char *getToken() const;
    // The number of components (at least 1).
    int getVectorSize() const { return mySize; }
    bool isStringType() const { return myStrings != nullptr; }

    // Component vi (0 outside the components).  A string parameter reads
    // as its text's number; an integer read rounds to nearest.
    fpreal64 getFloat(int vi) const;
    int64 getInt(int vi) const;
    // The text of component vi; numbers in their shortest decimal form.
    void getString(UT_String &value, int vi) const;

    // Each returns true when the value changed.  A string parameter takes
    // numbers as their decimal text; a number parameter takes text as the
    // number it starts with (0 when none).
    bool setFloat(int vi, fpreal64 value);
    bool setInt(int vi, int64 value);
    bool setString(int vi, const char *value);

private:
    const PRM_Template *myTemplate;
    int mySize;
    fpreal64 *myFloats;
    char **myStrings;
};

#endif
