// Scene files of simhost.
//
// A scene is one JSON object.  Every field is optional unless marked
// required; a field that is not listed here is an error.
//
//   {
//     "timestep": 0.0416667,        seconds per step, 1e-4 .. 1000 (1/30)
//     "frames": [1, 100],           first and last frame, 1 <= first <= last
//                                   <= 1000000 (frame 1 is time 0); the
//                                   command line's -f overrides it (1 1)
//     "maxfeedback": 10,            feedback iterations, 1 .. 1000 (10)
//     "cache": {                    how past states are kept
//       "enabled": true,            keep every state (true)
//       "maxmemory": 52428800,      bytes of live data before old states go
//       "savetodisk": false,        old states move to temporary files
//       "savesubsteps": false       keep sub-step copies
//     },
//     "objects": [ object, ... ],
//     "relationships": [ relationship, ... ]
//   }
//
// An object:
//   { "name": "ball",               required; letters, digits and _, not
//                                   starting with a digit; unique
//     "solvefirstframe": false,     solve the frame the object is made in
//     "solver": item,               the data item at "Solver"; its type
//                                   must be a solver (no "path")
//     "sharesolver": "box1",        instead of "solver": the solver data of
//                                   an object given before, shared, so that
//                                   the objects are solved together
//     "data": [ item, ... ] }       the object's other data
//
// A data item:
//   { "type": "SIM_PositionSimple", required; a data type the library
//                                   registers
//     "path": "Position",           sub-data path below the parent: names
//                                   of letters, digits and _ joined by /;
//                                   default: the type's default data name
//     "options": { "t": [0, 1, 0] },  the type's options by name: a bool for
//                                   a toggle, an integer for an integer, a
//                                   number for a float, a string for a
//                                   string, an array of 2, 3 or 4 numbers
//                                   for a vector
//     "file": "box.obj",            geometry data only (SIM_GeometryCopy):
//                                   a geometry file (ours, text or binary;
//                                   .obj for OBJ), relative to the scene's
//                                   folder, that becomes the item's own
//                                   geometry; the item's transform options
//                                   (t, r, s, p, scale) place it, and then
//                                   the object's position data
//     "data": [ item, ... ] }       the item's own sub-data (sub-solvers,
//                                   blend factors, ...)
// Sibling items may not share a path.
//
// A relationship:
//   { "name": "hits",               required; as an object name; unique
//     "type": "SIM_RelationshipCollide",  required; a relationship type
//     "options": { ... },           the type's options
//     "group": ["ball"],            objects acted on, by name
//     "affectors": ["ground"],      objects that act on them, by name
//     "data": [ item, ... ] }       the type's own sub-data (a constraint's
//                                   relationship and anchors, ...)
//
// Objects are made in the order given, with ids from 0, at time 0.

#include "SIMHOST_Scene.h"

#include "SIMHOST_TypeList.h"
#include "GU_Detail.h"
#include "SIM_Data.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Options.h"
#include "UT_OptionEntry.h"
#include "SIM_Relationship.h"
#include "SIM_RootData.h"
#include "SIM_SimulationState.h"
#include "UT_EnvControl.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

using nlohmann::json;

namespace
{

// Float and vector options are held in single precision.
const char theFloatRange[] = "must lie within the single-precision range (about 3.4e38)";

// NaN and infinity fail the comparison too, so they are refused together with numbers beyond
// FLT_MAX. checkItem applies this before buildItem casts vector components to fpreal32, where a
// value such as 1e39 has no finite counterpart.
bool
singleFloat(fpreal64 x)
{
    return std::fabs(x) <= fpreal64(FLT_MAX);
}

// Scene files are small: anything larger is refused before it is read.
const int64 theMaxSceneBytes = INT64_C(64) << 20;

// The whole scene file, up to theMaxSceneBytes.
bool
readSceneFile(const char *path, std::string &text, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = std::string("cannot read the scene file ") + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buf[65536];
    // read fails on a last, partly filled buffer, so gcount decides whether there is still
    // something to keep. A file of 70000 bytes gives 65536, then a failed read with 4464 bytes
    // that are appended, then a count of 0 that ends the loop.
    while (in.read(buf, sizeof(buf)) || in.gcount() > 0)
    {
        // Tested before the append, so text does not grow past the limit whatever the length of
        // the input. A file of exactly 64 MiB still passes.
        if ((int64)(text.size() + (size_t)in.gcount()) > theMaxSceneBytes)
        {
            error = std::string("the scene file ") + path + " is larger than 64 MiB";
            return false;
        }
        text.append(buf, (size_t)in.gcount());
    }
    // The loop also ends on a device error. bad() tells that apart from the plain end of the file;
    // without it a truncated text would go on to the JSON parser.
    if (in.bad())
    {
        error = std::string("cannot read the scene file ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// JSON pointer of a member (RFC 6901 escapes).
std::string
member(const std::string &pointer, const std::string &key)
{
    // A key may itself hold a slash, which would otherwise read as a further level: key "a/b"
    // below "/options" becomes "/options/a~1b". The tilde is escaped as well, so that a key
    // spelled "a~1b" gives a different pointer.
    std::string out = pointer + "/";
    for (char c : key)
    {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Positions count from 0, so the third object is reported as /objects/2.
std::string
element(const std::string &pointer, size_t index)
{
    return pointer + "/" + std::to_string(index);
}

std::string
inQuotes(const std::string &text)
{
    return "\"" + text + "\"";
}

bool
validName(const std::string &name)
{
    if (name.empty())
        return false;
    // The name is valid when forcing it into a valid one changes nothing. That call edits the
    // string in place, hence the deep copy. The comparison covers the full length of name, so a
    // name with a zero character inside differs from its shortened copy and is refused.
    UT_String text(UT_String::ALWAYS_DEEP, name.c_str());
    SIM_RootData::forceValidRootDataName(text);
    return name == text.nonNullBuffer();
}

bool
validPath(const std::string &path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    // Starting with a slash as the previous character makes the loop demand a word character first
    // and after each separator. "a/b" passes, while "a//b" stops at the second slash because prev
    // is already one. A slash at the end is caught by the test above, since the loop would accept
    // it.
    char prev = '/';
    for (char c : path)
    {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_';
        if (!word && !(c == '/' && prev != '/'))
            return false;
        prev = c;
    }
    return true;
}

// Walks the JSON tree; the first failure is kept.
class Reader
{
public:
    // Both references are kept, so the two strings must outlive the reader. loadFromText passes
    // the scene's own myError and myName, which is why a message set here is the one the scene
    // reports.
    explicit Reader(std::string &error, const std::string &name) : myError(error), myName(name) {}

    // Returns false so that a check can report and leave in one statement. A call overwrites the
    // message before it, so the first failure survives because callers return as soon as a check
    // fails; a new check must do the same.
    bool fail(const std::string &pointer, const std::string &message)
    {
        myError = myName + ": " + (pointer.empty() ? std::string("(top)") : pointer) + ": " +
                  message;
        return false;
    }

    bool isObject(const json &j, const std::string &pointer)
    {
        return j.is_object() || fail(pointer, "must be a JSON object");
    }

    // Only the listed keys may appear.
    bool onlyKeys(const json &j, const std::string &pointer,
                  std::initializer_list<const char *> keys)
    {
        // The value must already be known to be an object: key() throws on the iterator of an
        // array or a plain value. Callers run isObject first for that reason.
        for (auto it = j.begin(); it != j.end(); ++it)
        {
            bool known = false;
            for (const char *k : keys)
                known = known || it.key() == k;
            if (!known)
                return fail(member(pointer, it.key()), "unknown field");
        }
        return true;
    }

    // The result points into the parsed tree and is valid as long as that tree is. Null means the
    // key is absent. A field written as null is found, and then fails the type check of its
    // reader.
    const json *find(const json &j, const char *key)
    {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    bool getString(const json &j, const std::string &pointer, std::string &out)
    {
        if (!j.is_string())
            return fail(pointer, "must be a string");
        out = j.get_ref<const std::string &>();
        return true;
    }

    bool getBool(const json &j, const std::string &pointer, bool &out)
    {
        if (!j.is_boolean())
            return fail(pointer, "must be true or false");
        out = j.get<bool>();
        return true;
    }

    // Accepts lo to hi inclusive. hi must not be negative, because it is compared as an unsigned
    // number below.
    bool getInt(const json &j, const std::string &pointer, int64 lo, int64 hi, int64 &out)
    {
        bool ok = false;
        if (j.is_number_unsigned())
        {
            // Compared while still unsigned: 18446744073709551615 would turn into -1 in the cast
            // and could slip into a range that admits negative numbers. ok remembers the result,
            // since out alone no longer shows it.
            uint64 u = j.get<uint64>();
            ok = u <= uint64(hi);
            out = int64(u);
        }
        else if (j.is_number_integer())
        {
            out = j.get<int64>();
            ok = true;
        }
        // A number written as 3.0 is parsed as floating point and is refused here, although its
        // value is whole.
        if (!j.is_number_integer() && !j.is_number_unsigned())
            return fail(pointer, "must be an integer");
        if (!ok || out < lo || out > hi)
            return fail(pointer, "must lie between " + std::to_string(lo) + " and " +
                                     std::to_string(hi));
        return true;
    }

    bool getNumber(const json &j, const std::string &pointer, fpreal64 &out)
    {
        if (!j.is_number())
            return fail(pointer, "must be a number");
        out = j.get<fpreal64>();
        if (!std::isfinite(out))
            return fail(pointer, "must be a finite number");
        return true;
    }

    // Records what the JSON holds without knowing what the option wants; checkItem compares the
    // kind with the option's type later. Components are appended to myVector, so v must be a fresh
    // Value.
    bool getValue(const json &j, const std::string &pointer, SIMHOST_Scene::Value &v)
    {
        typedef SIMHOST_Scene::Value V;
        if (j.is_boolean())
        {
            v.myKind = V::BOOL;
            v.myBool = j.get<bool>();
            return true;
        }
        // Must come before the is_number test, which is true for integers as well and would make
        // each of them a FLOAT, so that integer options could not be set.
        if (j.is_number_integer() || j.is_number_unsigned())
        {
            v.myKind = V::INT;
            // With the full 64-bit range as bounds, this refuses just the unsigned numbers above
            // INT64_MAX. The narrower limit for integer options is applied in checkItem.
            if (!getInt(j, pointer, INT64_MIN, INT64_MAX, v.myInt))
                return false;
            // Kept in both forms, so that a float option can be written as 1 instead of 1.0.
            v.myFloat = fpreal64(v.myInt);
            return true;
        }
        if (j.is_number())
        {
            v.myKind = V::FLOAT;
            return getNumber(j, pointer, v.myFloat);
        }
        if (j.is_string())
        {
            v.myKind = V::STRING;
            v.myString = j.get_ref<const std::string &>();
            return true;
        }
        if (j.is_array())
        {
            v.myKind = V::VECTOR;
            // Holds for vector options in general. Whether the count fits the particular option is
            // checked once its type is known.
            if (j.size() < 2 || j.size() > 4)
                return fail(pointer, "a vector has 2, 3 or 4 numbers");
            for (size_t i = 0; i < j.size(); ++i)
            {
                fpreal64 x;
                if (!getNumber(j[i], element(pointer, i), x))
                    return false;
                v.myVector.push_back(x);
            }
            return true;
        }
        return fail(pointer, "must be a bool, a number, a string or an array of numbers");
    }

    // Appends the options in the order the parsed object yields them, with the pointer of each
    // kept for later messages. Whether the type has such an option cannot be told here, because
    // that takes an engine; checkItem does it.
    bool getOptions(const json &j, const std::string &pointer,
                    std::vector<SIMHOST_Scene::Option> &out)
    {
        if (!isObject(j, pointer))
            return false;
        for (auto it = j.begin(); it != j.end(); ++it)
        {
            SIMHOST_Scene::Option opt;
            opt.myPointer = member(pointer, it.key());
            opt.myName = it.key();
            if (opt.myName.empty())
                return fail(opt.myPointer, "an option needs a name");
            if (!getValue(*it, opt.myPointer, opt.myValue))
                return false;
            out.push_back(opt);
        }
        return true;
    }

    // Fills one item and, through getItems, the tree below it. With solver set, "path" and "file"
    // count as unknown fields, because the caller fixes the path of a solver. An item without a
    // "path" leaves here with an empty myPath, which checkItem replaces by the type's default
    // name.
    bool getItem(const json &j, const std::string &pointer, bool solver, const std::string &dir,
                 SIMHOST_Scene::Item &item)
    {
        item.myPointer = pointer;
        if (!isObject(j, pointer))
            return false;
        if (solver ? !onlyKeys(j, pointer, {"type", "options", "data"})
                   : !onlyKeys(j, pointer, {"type", "path", "options", "file", "data"}))
            return false;
        const json *type = find(j, "type");
        if (!type)
            return fail(pointer, "a data item needs a \"type\"");
        if (!getString(*type, member(pointer, "type"), item.myType))
            return false;
        if (const json *path = find(j, "path"))
        {
            if (!getString(*path, member(pointer, "path"), item.myPath))
                return false;
            if (!validPath(item.myPath))
                return fail(member(pointer, "path"),
                            "must be names of letters, digits and _ joined by /");
        }
        if (const json *opts = find(j, "options"))
            if (!getOptions(*opts, member(pointer, "options"), item.myOptions))
                return false;
        if (const json *file = find(j, "file"))
        {
            if (!getString(*file, member(pointer, "file"), item.myFile))
                return false;
            if (item.myFile.empty())
                return fail(member(pointer, "file"), "must name a file");
            // Relative names are joined to the scene's folder, not to the working directory:
            // "box.obj" in a scene loaded from scenes/ball.json becomes "scenes/box.obj". An empty
            // dir leaves the name as it is.
            if (item.myFile.front() != '/' && !dir.empty())
                item.myFile = dir + "/" + item.myFile;
        }
        if (const json *data = find(j, "data"))
            if (!getItems(*data, member(pointer, "data"), dir, item.mySubData))
                return false;
        return true;
    }

    bool getItems(const json &j, const std::string &pointer, const std::string &dir,
                  std::vector<SIMHOST_Scene::Item> &out)
    {
        if (!j.is_array())
            return fail(pointer, "must be an array of data items");
        // Sized once and filled in place, so a whole subtree is read straight into its final
        // position. On failure the entries after the bad one stay empty.
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!getItem(j[i], element(pointer, i), false, dir, out[i]))
                return false;
        return true;
    }

    bool getName(const json &j, const std::string &pointer, std::string &out)
    {
        const json *name = find(j, "name");
        if (!name)
            return fail(pointer, "needs a \"name\"");
        if (!getString(*name, member(pointer, "name"), out))
            return false;
        // Tested here so that both objects and relationships get the same rule. Uniqueness is left
        // to the caller, which knows the names read before.
        if (!validName(out))
            return fail(member(pointer, "name"),
                        "must be letters, digits and _, not starting with a digit");
        return true;
    }

    // Object names to indices.
    bool getMembers(const json &j, const std::string &pointer,
                    const std::vector<SIMHOST_Scene::Object> &objects, std::vector<int> &out)
    {
        if (!j.is_array())
            return fail(pointer, "must be an array of object names");
        // Indices are stored in the order the scene lists them, and they refer to positions in
        // objects, so that vector must be complete and keep its order from here on. An empty list
        // is accepted and gives an empty group.
        for (size_t i = 0; i < j.size(); ++i)
        {
            std::string name;
            if (!getString(j[i], element(pointer, i), name))
                return false;
            int found = -1;
            for (size_t o = 0; o < objects.size() && found < 0; ++o)
                if (objects[o].myName == name)
                    found = int(o);
            if (found < 0)
                return fail(element(pointer, i), "no object is named " + inQuotes(name));
            // Compares with the indices already stored, so the message points at the second
            // mention of the name.
            for (int prev : out)
                if (prev == found)
                    return fail(element(pointer, i), inQuotes(name) + " is listed twice");
            out.push_back(found);
        }
        return true;
    }

private:
    std::string &myError;
    const std::string &myName;
};

// Sibling items may not share a path.
bool
uniquePaths(const std::vector<SIMHOST_Scene::Item> &items, const SIMHOST_Scene::Item *solver,
            std::string &pointer, std::string &path)
{
    // Compares whole path strings, so "a" and "a/b" may stand side by side. Default names must
    // have been filled in before, or two items without a path would both count as the empty path.
    // The pointer returned is that of the later item of a clashing pair.
    std::set<std::string> seen;
    // The solver is not part of items but takes up a path beside them, so it is entered first and
    // a data item at the same path is the one reported.
    if (solver)
        seen.insert(solver->myPath);
    for (const SIMHOST_Scene::Item &item : items)
    {
        if (!seen.insert(item.myPath).second)
        {
            pointer = item.myPointer;
            path = item.myPath;
            return false;
        }
    }
    return true;
}

} // namespace

SIMHOST_Scene::SIMHOST_Scene() {}

SIMHOST_Scene::~SIMHOST_Scene() {}

// Gives messages the same form as Reader::fail, for checks made outside the reader: scene name,
// JSON pointer, then the text.
bool
SIMHOST_Scene::fail(const std::string &pointer, const std::string &message)
{
    myError = myName + ": " + (pointer.empty() ? std::string("(top)") : pointer) + ": " + message;
    return false;
}

bool
SIMHOST_Scene::load(const char *path)
{
    std::string text;
    if (!readSceneFile(path, text, myError))
    {
        myName = path;
        return false;
    }
    std::string p(path);
    size_t slash = p.find_last_of('/');
    // The folder against which geometry files are looked up: "scenes/ball.json" gives "scenes" and
    // "ball.json" gives ".". For "/ball.json" the slash is at 0 and substr would give an empty
    // string, which getItem takes as no folder, so "/" is set instead.
    std::string dir = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    if (slash == 0)
        dir = "/";
    return loadFromText(text, p, dir);
}

// Settles what the text alone can show: fields, ranges, names and the references between them.
// Types, options and geometry files wait for check, which needs an engine. After a failure the
// scene may be partly filled, so it must not be built.
bool
SIMHOST_Scene::loadFromText(const std::string &text, const std::string &name,
                            const std::string &dir)
{
    myName = name;
    myDir = dir;
    // The containers are emptied so that a second load does not add to the first. The resize calls
    // below then start from fresh entries, which matters because option and member lists are
    // appended to.
    myError.clear();
    myObjects.clear();
    myRelationships.clear();

    json root;
    try
    {
        root = json::parse(text);
    }
    catch (const json::exception &e)
    {
        std::string what = e.what();
        size_t at = what.find("line ");
        myError = myName + ": not valid JSON: " + (at == std::string::npos ? what : what.substr(at));
        return false;
    }

    Reader r(myError, myName);
    if (!r.isObject(root, ""))
        return false;
    if (!r.onlyKeys(root, "",
                    {"timestep", "frames", "maxfeedback", "cache", "objects", "relationships"}))
        return false;
    if (const json *ts = r.find(root, "timestep"))
    {
        if (!r.getNumber(*ts, "/timestep", myTimeStep))
            return false;
        if (myTimeStep < 1e-4 || myTimeStep > 1000.0)
            return fail("/timestep", "must lie between 0.0001 and 1000 seconds");
        // Set after the range test, so the flag stands for a usable value and tells a given time
        // step from an absent one. The other myHas flags are set in the same way.
        myHasTimeStep = true;
    }
    if (const json *frames = r.find(root, "frames"))
    {
        if (!frames->is_array() || frames->size() != 2)
            return fail("/frames", "must be [first, last]");
        int64 first, last;
        // Both numbers are bounded by theMaxFrame before they are compared and narrowed to int
        // below.
        if (!r.getInt((*frames)[0], "/frames/0", 1, theMaxFrame, first) ||
            !r.getInt((*frames)[1], "/frames/1", 1, theMaxFrame, last))
            return false;
        if (last < first)
            return fail("/frames", "the last frame comes before the first");
        myStartFrame = int(first);
        myEndFrame = int(last);
        myHasFrames = true;
    }
    if (const json *fb = r.find(root, "maxfeedback"))
    {
        int64 v;
        if (!r.getInt(*fb, "/maxfeedback", 1, 1000, v))
            return false;
        myMaxFeedback = int(v);
        myHasMaxFeedback = true;
    }
    if (const json *cache = r.find(root, "cache"))
    {
        if (!r.isObject(*cache, "/cache") ||
            !r.onlyKeys(*cache, "/cache", {"enabled", "maxmemory", "savetodisk", "savesubsteps"}))
            return false;
        if (const json *v = r.find(*cache, "enabled"))
            if (!r.getBool(*v, "/cache/enabled", myCacheEnabled))
                return false;
        if (const json *v = r.find(*cache, "maxmemory"))
            if (!r.getInt(*v, "/cache/maxmemory", 0, INT64_C(1) << 62, myCacheMaxMemory))
                return false;
        if (const json *v = r.find(*cache, "savetodisk"))
            if (!r.getBool(*v, "/cache/savetodisk", myCacheSaveToDisk))
                return false;
        if (const json *v = r.find(*cache, "savesubsteps"))
            if (!r.getBool(*v, "/cache/savesubsteps", myCacheSaveSubsteps))
                return false;
        // Set for an empty "cache" object too. The settings that are not named keep the values
        // they had.
        myHasCache = true;
    }
    if (const json *objects = r.find(root, "objects"))
    {
        if (!objects->is_array())
            return fail("/objects", "must be an array of objects");
        // Sized before the loop and not changed in it, so obj and the references to earlier
        // objects stay valid, and an object's index is its position in the file.
        myObjects.resize(objects->size());
        for (size_t i = 0; i < objects->size(); ++i)
        {
            const json &j = (*objects)[i];
            const std::string pointer = element("/objects", i);
            Object &obj = myObjects[i];
            obj.myPointer = pointer;
            if (!r.isObject(j, pointer) ||
                !r.onlyKeys(j, pointer,
                            {"name", "solvefirstframe", "solver", "sharesolver", "data"}) ||
                !r.getName(j, pointer, obj.myName))
                return false;
            // Looks at the earlier objects only, as the later ones have no name yet; a clash is
            // therefore reported at the second of the two.
            for (size_t o = 0; o < i; ++o)
                if (myObjects[o].myName == obj.myName)
                    return fail(member(pointer, "name"),
                                "another object is named " + inQuotes(obj.myName));
            if (const json *v = r.find(j, "solvefirstframe"))
                if (!r.getBool(*v, member(pointer, "solvefirstframe"), obj.mySolveFirstFrame))
                    return false;
            if (const json *v = r.find(j, "solver"))
            {
                if (!r.getItem(*v, member(pointer, "solver"), true, myDir, obj.mySolver))
                    return false;
                // Set by hand because getItem refuses a "path" for solvers. sharesolver and build
                // look for the solver under this same name.
                obj.mySolver.myPath = "Solver";
                obj.myHasSolver = true;
            }
            if (const json *v = r.find(j, "sharesolver"))
            {
                const std::string at = member(pointer, "sharesolver");
                std::string name;
                if (!r.getString(*v, at, name))
                    return false;
                if (obj.myHasSolver)
                    return fail(at, "an object has either a \"solver\" or a \"sharesolver\"");
                // Searching just the objects before this one means an object cannot share with
                // itself or in a circle, and that build has already made the owner when it gets
                // here.
                for (size_t o = 0; o < i && obj.mySharedSolver < 0; ++o)
                    if (myObjects[o].myName == name)
                        obj.mySharedSolver = int(o);
                if (obj.mySharedSolver < 0)
                    return fail(at, "no object before this one is named " + inQuotes(name));
                const Object &owner = myObjects[size_t(obj.mySharedSolver)];
                // The owner may itself be sharing: if b shares the solver of a, then c can name b.
                // It is enough to look one step back, because b had to pass this same test.
                if (!owner.myHasSolver && owner.mySharedSolver < 0)
                    return fail(at, inQuotes(name) + " has no solver");
            }
            if (const json *v = r.find(j, "data"))
                if (!r.getItems(*v, member(pointer, "data"), myDir, obj.myData))
                    return false;
        }
    }
    // Read after the objects whatever the order in the file, since getMembers turns object names
    // into indices of myObjects.
    if (const json *rels = r.find(root, "relationships"))
    {
        if (!rels->is_array())
            return fail("/relationships", "must be an array of relationships");
        myRelationships.resize(rels->size());
        for (size_t i = 0; i < rels->size(); ++i)
        {
            const json &j = (*rels)[i];
            const std::string pointer = element("/relationships", i);
            Relationship &rel = myRelationships[i];
            rel.myPointer = pointer;
            if (!r.isObject(j, pointer) ||
                !r.onlyKeys(j, pointer,
                            {"name", "type", "options", "group", "affectors", "data"}) ||
                !r.getName(j, pointer, rel.myName))
                return false;
            for (size_t o = 0; o < i; ++o)
                if (myRelationships[o].myName == rel.myName)
                    return fail(member(pointer, "name"),
                                "another relationship is named " + inQuotes(rel.myName));
            // The relationship's type, options and sub-data are held as one item, so checkItem and
            // buildItem serve it like other data. Sharing the pointer makes an error in the type
            // read /relationships/0/type. Its path stays empty here, and checkItem fills in the
            // default name.
            rel.myType.myPointer = pointer;
            const json *type = r.find(j, "type");
            if (!type)
                return fail(pointer, "a relationship needs a \"type\"");
            if (!r.getString(*type, member(pointer, "type"), rel.myType.myType))
                return false;
            if (const json *v = r.find(j, "options"))
                if (!r.getOptions(*v, member(pointer, "options"), rel.myType.myOptions))
                    return false;
            if (const json *v = r.find(j, "group"))
                if (!r.getMembers(*v, member(pointer, "group"), myObjects, rel.myGroup))
                    return false;
            if (const json *v = r.find(j, "affectors"))
                if (!r.getMembers(*v, member(pointer, "affectors"), myObjects, rel.myAffectors))
                    return false;
            if (const json *v = r.find(j, "data"))
                if (!r.getItems(*v, member(pointer, "data"), myDir, rel.myType.mySubData))
                    return false;
        }
    }
    return true;
}

// Reads the file now, so that a missing or damaged one is reported with its place in the scene
// before anything is built. The loaded detail is kept in the item, and buildItem passes it on.
bool
SIMHOST_Scene::loadGeometry(Item &item)
{
    const std::string pointer = member(item.myPointer, "file");
    // The geometry library names the file and where reading stopped.
    GU_Detail *gdp = new GU_Detail();
    // A manager of its own collects the messages of this one load, so they do not mix with those
    // reported earlier. The text has to be taken out before the pop, which removes the manager
    // that holds it.
    UTpushErrorManager();
    const bool ok = gdp->load(item.myFile.c_str()) == 0;
    UT_String why;
    if (!ok)
        UTgetErrorManager()->getErrorMessages(why, UT_ERROR_NONE, false);
    UTpopErrorManager();
    if (!ok)
    {
        // On failure the detail is still ours to delete. On success it is handed to the item's
        // handle below and must not be deleted here.
        delete gdp;
        return fail(pointer, "cannot read the geometry file " + item.myFile +
                                 (why.isstring() ? ": " + std::string(why.buffer()) : ""));
    }
    item.myGeometry.allocateAndSet(gdp, true);
    return true;
}

// Bounds the size of a field before it is made, per axis and in total. The option must hold three
// components, which checkItem makes sure of before the call.
bool
SIMHOST_Scene::checkDivisions(const Option &opt)
{
    const int64 axis = UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_FIELD_AXIS);
    const int64 voxels = UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_FIELD_VOXELS);
    double count = 1;
    for (size_t i = 0; i < 3; ++i)
    {
        // Rounded down and raised to at least 1 for the count: 0.5, 20.9 and 10 count as 1 * 20 *
        // 10 = 200 voxels. The axis limit is tested before multiplying, so the product is made of
        // bounded factors, and it is kept as a double rather than an integer that could overflow.
        const double d = std::max(1.0, std::floor(opt.myValue.myVector[i]));
        if (d > (double)axis)
            return fail(element(opt.myPointer, i),
                        "must be at most " + std::to_string(axis) + " (CORVANE_SIM_MAX_FIELD_AXIS)");
        count *= d;
    }
    if (count > (double)voxels)
        return fail(opt.myPointer, "makes " + std::to_string((int64)count) +
                                       " voxels, more than " + std::to_string(voxels) +
                                       " (CORVANE_SIM_MAX_FIELD_VOXELS)");
    return true;
}

// Checks an item and its sub-data against the engine, and completes it for buildItem: the path is
// filled in and the geometry loaded. basetype, when not null, names a type the data must be;
// fixedpath, when not null, replaces the path. Both are null for ordinary data and for sub-data,
// so those may be of any registered type.
bool
SIMHOST_Scene::checkItem(const SIM_Engine &engine, Item &item, const char *basetype,
                         const char *fixedpath)
{
    const std::string typeptr = member(item.myPointer, "type");
    if (!engine.getDataFactory(item.myType.c_str()))
        return fail(typeptr,
                    "no data type is named " + inQuotes(item.myType) + " (simhost -t lists them)");
    // The questions below, which base types and which options the type has, are put to a live
    // instance. This one serves for the check alone and does not enter a simulation.
    SIM_Data *probe = engine.newData(item.myType.c_str());
    if (!probe)
        return fail(typeptr, "the data type " + inQuotes(item.myType) + " cannot be made");
    // Gives the probe back to the engine on each of the many returns below, including the early
    // failures. A plain delete at the end would miss those.
    struct Release
    {
        const SIM_Engine &myEngine;
        SIM_Data *myData;
        ~Release() { myEngine.deleteData(myData); }
    } release{engine, probe};

    if (basetype && !probe->getConstPointerToType(basetype))
    {
        // The two base types passed in are the solver and the relationship type, so anything else
        // than the first gets the relationship message.
        if (std::string(basetype) == "SIM_Solver")
            return fail(typeptr, inQuotes(item.myType) + " is not a solver");
        return fail(typeptr, inQuotes(item.myType) + " is not a relationship type");
    }
    if (fixedpath)
        item.myPath = fixedpath;
    else if (item.myPath.empty())
    {
        const SIM_DopDescription *desc = engine.getDopDescription(item.myType.c_str());
        const char *def = desc ? desc->getDataName() : "";
        // The default goes through the same rule as a path from the scene, because buildItem uses
        // both alike. A type without a description or a name leaves the choice to the user.
        if (!def || !*def || !validPath(def))
            return fail(item.myPointer, inQuotes(item.myType) + " has no default data name: give a \"path\"");
        item.myPath = def;
    }

    SIM_Options known;
    SIMHOST_TypeList::knownOptions(*probe, known);
    // Null when the probe holds no options. An item that sets none still passes then, while the
    // first option it does set is refused as unknown.
    const SIM_Options *defaults = probe->getOptionsPointer() ? &known : nullptr;
    for (const Option &opt : item.myOptions)
    {
        if (!defaults || !defaults->hasOption(opt.myName.c_str()))
            return fail(opt.myPointer, inQuotes(item.myType) + " has no option " +
                                           inQuotes(opt.myName) + " (simhost -t " + item.myType +
                                           " lists them)");
        const UT_OptionType type = defaults->getOptionType(opt.myName.c_str());
        const Value &v = opt.myValue;
        // Matches the kind read from the JSON with the type of the option. buildItem relies on
        // this: it reads the member of Value that belongs to the type without looking at myKind
        // again.
        switch (type)
        {
        case UT_OPTION_BOOL:
            if (v.myKind != Value::BOOL)
                return fail(opt.myPointer, "must be true or false");
            break;
        case UT_OPTION_INT:
            if (v.myKind != Value::INT)
                return fail(opt.myPointer, "must be an integer");
            // The reader let through 64-bit integers; options take the 32-bit range, so 3000000000
            // is refused here rather than cut down later.
            if (v.myInt < INT32_MIN || v.myInt > INT32_MAX)
                return fail(opt.myPointer, "must lie between " + std::to_string(INT32_MIN) +
                                               " and " + std::to_string(INT32_MAX));
            // These two names are capped for whatever type has them, with the limit read from the
            // environment setting named in the message.
            if ((opt.myName == "minimumsubsteps" || opt.myName == "maximumsubsteps") &&
                v.myInt > UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_SUBSTEPS))
                return fail(opt.myPointer,
                            "must be at most " +
                                std::to_string(UT_EnvControl::getInt(ENV_CORVANE_SIM_MAX_SUBSTEPS)) +
                                " (CORVANE_SIM_MAX_SUBSTEPS)");
            break;
        case UT_OPTION_FPREAL:
            // An integer is fine here because getValue stored it in myFloat as well.
            if (v.myKind != Value::INT && v.myKind != Value::FLOAT)
                return fail(opt.myPointer, "must be a number");
            if (!singleFloat(v.myFloat))
                return fail(opt.myPointer, theFloatRange);
            break;
        case UT_OPTION_STRING:
            if (v.myKind != Value::STRING)
                return fail(opt.myPointer, "must be a string");
            break;
        case UT_OPTION_VECTOR2:
        case UT_OPTION_UV:
        case UT_OPTION_VECTOR3:
        case UT_OPTION_UVW:
        case UT_OPTION_VECTOR4:
        {
            // Two components for VECTOR2 and UV, four for VECTOR4, and three for the remaining
            // cases listed above, VECTOR3 and UVW.
            const size_t n = (type == UT_OPTION_VECTOR2 || type == UT_OPTION_UV) ? 2
                             : (type == UT_OPTION_VECTOR4)                        ? 4
                                                                                  : 3;
            // The exact length matters beyond the message: buildItem indexes the components
            // without testing the size.
            if (v.myKind != Value::VECTOR || v.myVector.size() != n)
                return fail(opt.myPointer, "must be an array of " + std::to_string(n) + " numbers");
            for (size_t i = 0; i < n; ++i)
                if (!singleFloat(v.myVector[i]))
                    return fail(element(opt.myPointer, i), theFloatRange);
            // An option called "div" with three components is taken as the divisions of a field,
            // whatever the data type. Other vectors have no limit but the float range.
            if (opt.myName == "div" && n == 3 && !checkDivisions(opt))
                return false;
            break;
        }
        default:
            // Refuses the option types that buildItem has no case for, so that the user gets a
            // message with a pointer instead of a build that just returns false.
            return fail(opt.myPointer, "this option cannot be set from a scene");
        }
    }

    if (!item.myFile.empty())
    {
        // buildItem asks for the same type before it sets the geometry. Testing it first also
        // spares reading a file that could not be used.
        if (!probe->getConstPointerToType("SIM_Geometry"))
            return fail(member(item.myPointer, "file"), "only geometry data takes a file");
        if (!loadGeometry(item))
            return false;
    }
    for (Item &sub : item.mySubData)
        if (!checkItem(engine, sub, nullptr, nullptr))
            return false;
    std::string dupptr, duppath;
    // Has to follow the loop above, which gives sub-items without a path their default names. Two
    // of the same type without a path clash here, and one of them needs a "path" of its own.
    if (!uniquePaths(item.mySubData, nullptr, dupptr, duppath))
        return fail(dupptr, "another item has the path " + inQuotes(duppath));
    return true;
}

// To be run after a load and before build, which takes paths, option types and vector lengths for
// granted. It changes the scene, as default paths are written and geometry is read into the items,
// and it stops at the first problem.
bool
SIMHOST_Scene::check(const SIM_Engine &engine)
{
    for (Object &obj : myObjects)
    {
        if (obj.myHasSolver && !checkItem(engine, obj.mySolver, "SIM_Solver", "Solver"))
            return false;
        for (Item &item : obj.myData)
            if (!checkItem(engine, item, nullptr, nullptr))
                return false;
        std::string dupptr, duppath;
        Item shared;
        shared.myPath = "Solver";
        const Item *solver = obj.myHasSolver            ? &obj.mySolver
                             : obj.mySharedSolver >= 0 ? &shared
                                                        : nullptr;
        if (!uniquePaths(obj.myData, solver, dupptr, duppath))
            return fail(dupptr, "another item has the path " + inQuotes(duppath));
    }
    for (Relationship &rel : myRelationships)
        if (!checkItem(engine, rel.myType, "SIM_RelationshipData", nullptr))
            return false;
    return true;
}

// Makes the item below parent, sets its options and geometry, then does the same for its sub-data.
// It returns a bare false without a message, since check has already reported what a user can
// correct. What was made before a failure stays with the parent.
bool
SIMHOST_Scene::buildItem(SIM_Data &parent, const Item &item) const
{
    SIM_Data *data = parent.createNamedSubData(item.myPath.c_str(), item.myType.c_str(), 0);
    if (!data)
        return false;
    if (!item.myOptions.empty())
    {
        // opts gathers the options the scene names, and known supplies their types. The types are
        // asked of the new data itself, in the same way checkItem asked its probe, so both come to
        // the same cases.
        SIM_Options opts, known;
        SIMHOST_TypeList::knownOptions(*data, known);
        for (const Option &opt : item.myOptions)
        {
            const char *name = opt.myName.c_str();
            const Value &v = opt.myValue;
            // Data without options gives UT_OPTION_INVALID, which ends in the default case and
            // fails the build.
            const UT_OptionType type =
                data->getOptionsPointer() ? known.getOptionType(name) : UT_OPTION_INVALID;
            // Filled for vector options and empty for the others, so it is indexed just in the
            // vector cases. checkItem has matched its length to the type.
            const std::vector<fpreal64> &x = v.myVector;
            switch (type)
            {
            case UT_OPTION_BOOL:
                opts.setOptionB(name, v.myBool);
                break;
            case UT_OPTION_INT:
                opts.setOptionI(name, v.myInt);
                break;
            case UT_OPTION_FPREAL:
                opts.setOptionF(name, v.myFloat);
                break;
            case UT_OPTION_STRING:
                opts.setOptionS(name, v.myString.c_str());
                break;
            case UT_OPTION_VECTOR2:
                // The casts lose precision but not range, because checkItem refused components
                // beyond single precision.
                opts.setOptionV2(name, UT_Vector2(fpreal32(x[0]), fpreal32(x[1])));
                break;
            case UT_OPTION_UV:
                opts.setOptionUV(name, UT_Vector2(fpreal32(x[0]), fpreal32(x[1])));
                break;
            case UT_OPTION_VECTOR3:
                opts.setOptionV3(name, UT_Vector3(fpreal32(x[0]), fpreal32(x[1]), fpreal32(x[2])));
                break;
            case UT_OPTION_UVW:
                opts.setOptionUVW(name,
                                  UT_Vector3(fpreal32(x[0]), fpreal32(x[1]), fpreal32(x[2])));
                break;
            case UT_OPTION_VECTOR4:
                opts.setOptionV4(name, UT_Vector4(fpreal32(x[0]), fpreal32(x[1]),
                                                  fpreal32(x[2]), fpreal32(x[3])));
                break;
            default:
                return false;
            }
        }
        // Handed over in one call after the loop, so an option that cannot be set leaves the
        // data's parameters as they were.
        data->setParameters(opts);
    }
    // The handle is null for items without a "file", and these keep whatever geometry the type
    // starts with.
    if (!item.myGeometry.isNull())
    {
        SIM_Geometry *geo = static_cast<SIM_Geometry *>(data->getPointerToType("SIM_Geometry"));
        if (!geo)
            return false;
        geo->setOwnGeometry(item.myGeometry);
    }
    // Sub-data goes below the new data, not below parent, so a sub-item's path is relative to its
    // own item.
    for (const Item &sub : item.mySubData)
        if (!buildItem(*data, sub))
            return false;
    return true;
}

// Adds the scene to a state: first the objects, then the relationships between them. It is const
// and needs a scene that has passed check. On false the objects and relationships already made
// remain in the state, so the caller should not go on with it.
bool
SIMHOST_Scene::build(SIM_SimulationState &state) const
{
    // Runs parallel to myObjects, one entry per object in the same order, so the indices stored by
    // the loader for shared solvers, groups and affectors can be used on it directly.
    std::vector<SIM_Object *> made;
    for (const Object &obj : myObjects)
    {
        SIM_Object *o = state.newObject(obj.mySolveFirstFrame, -1);
        if (!o)
            return false;
        o->setName(obj.myName.c_str());
        // Entered before the data is built, which keeps the positions in step with myObjects.
        made.push_back(o);
        if (obj.myHasSolver && !buildItem(*o, obj.mySolver))
            return false;
        if (obj.mySharedSolver >= 0)
        {
            // A read: asking for the data to change would give its owner a copy.
            const SIM_Data *solver =
                made[size_t(obj.mySharedSolver)]->getConstNamedSubData("Solver");
            // The owner came earlier in the loop and has its "Solver" by now, its own or one it
            // shares itself. That is why a chain of sharing objects ends at one and the same
            // solver data.
            if (!solver)
                return false;
            o->setNamedSubData("Solver", solver, 0);
        }
        for (const Item &item : obj.myData)
            if (!buildItem(*o, item))
                return false;
    }
    for (const Relationship &rel : myRelationships)
    {
        SIM_Relationship *r = state.newRelationship(rel.myName.c_str(), 0);
        // The relationship's type is built as data below the relationship itself, with the options
        // and sub-data that belong to it.
        if (!r || !buildItem(*r, rel.myType))
            return false;
        // Both lists are gathered in full and then set in one call each. An object may be in both,
        // as the loader refuses repeats within a list but does not compare the two.
        SIM_ObjectArray group, affectors;
        for (int i : rel.myGroup)
            group.uniqueSortedInsert(made[size_t(i)]);
        for (int i : rel.myAffectors)
            affectors.uniqueSortedInsert(made[size_t(i)]);
        r->setGroup(group);
        r->setAffGroup(affectors);
    }
    return true;
}
