#ifndef DS_ParmInfo_h
#define DS_ParmInfo_h

#include "DS_DefaultValue.h"
#include "DS_SelectorBinding.h"

#include <PRM_Type.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One parameter of a dialog script: name, label, type (by its token),
// vector size, defaults, range, flags, help, menu items, binding and
// named value lists.
class DS_ParmInfo
{
public:
    typedef std::pair<std::string, std::string> Pair;

    explicit DS_ParmInfo(const char *name);

    const std::string &getName() const { return myName; }
    std::string label;
    std::string help;
    std::string group;
    int vectorSize = 1;
    std::vector<DS_DefaultValue> defaults;
    // Range: lower kind, upper kind (1 soft, 3 hard), lower and upper value.
    bool hasRange = false;
    int rangeKind[2] = {1, 1};
    double range[2] = {0, 1};
    std::vector<Pair> menu;
    std::vector<Pair> menuReplace;
    std::vector<std::vector<Pair>> valueLists;

    // The type of a token ("float", "integer", "string", "toggle", "color", "color4",
    // "direction", "vector", "vector4", "uv", "uvw", "angle", "button",
    // "file", "image", "geometry", "oppath", "oplist", "embed", "none");
    // false (type float) for another token.
    bool setTypebyToken(const char *token);
    const std::string &getTypeToken() const { return myToken; }
    PRM_Type getType() const { return myType; }
    void addTypeFlags(PRM_Type flags) { myType |= flags; }
    void setLogarithmic(bool on) { myLogarithmic = on; }
    bool isLogarithmic() const { return myLogarithmic; }
    void setBinding(const DS_SelectorBinding &b)
    {
        myBinding.reset(new DS_SelectorBinding(b));
    }
    const DS_SelectorBinding *getBinding() const { return myBinding.get(); }

private:
    std::string myName;
    std::string myToken;
    PRM_Type myType;
    bool myLogarithmic = false;
    std::unique_ptr<DS_SelectorBinding> myBinding;
};

#endif
