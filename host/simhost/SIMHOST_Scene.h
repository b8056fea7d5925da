#ifndef SIMHOST_SCENE_H
#define SIMHOST_SCENE_H

// A simulation scene read from a JSON file: step settings, objects with
// their data trees and solvers, and relationships.  The format is
// described at the top of SIMHOST_Scene.cpp.  Loading checks the form of
// every field, check() the data types, options and geometry files against
// an engine's factories, and build() makes the objects and relationships
// in a simulation state.  Every failure leaves a message naming the file
// and the JSON pointer of the field.

#include "GU_DetailHandle.h"
#include "SYS_Types.h"

#include <string>
#include <vector>

class SIM_Data;
class SIM_Engine;
class SIM_SimulationState;

class SIMHOST_Scene
{
public:
    // One option value as the scene gives it.
    struct Value
    {
        enum Kind
        {
            BOOL,
            INT,
            FLOAT,
            STRING,
            VECTOR
        };
        Kind myKind = INT;
        bool myBool = false;
        int64 myInt = 0;
        fpreal64 myFloat = 0.0;
        std::string myString;
        std::vector<fpreal64> myVector;
    };
    struct Option
    {
        std::string myPointer;
        std::string myName;
        Value myValue;
    };
    // A data item and its own sub-data.
    struct Item
    {
        std::string myPointer;
        std::string myType;
        std::string myPath; // empty until check() fills in the default
        std::string myFile; // geometry file, resolved against the scene
        std::vector<Option> myOptions;
        std::vector<Item> mySubData;
        GU_DetailHandle myGeometry; // loaded by check()
    };
    struct Object
    {
        std::string myPointer;
        std::string myName;
        bool mySolveFirstFrame = false;
        bool myHasSolver = false;
        Item mySolver;
        int mySharedSolver = -1; // the earlier object whose solver data it shares
        std::vector<Item> myData;
    };
    struct Relationship
    {
        std::string myPointer;
        std::string myName;
        Item myType;
        std::vector<int> myGroup;     // object indices
        std::vector<int> myAffectors; // object indices
    };

    SIMHOST_Scene();
    ~SIMHOST_Scene();

    // Reads the file; false with the error set when it cannot be read or
    // a field is missing, unknown or of the wrong kind.
    bool load(const char *path);
    // The same for text; dir resolves relative geometry files.
    bool loadFromText(const std::string &text, const std::string &name,
                      const std::string &dir);
    // Checks data types, option names and kinds, and loads geometry files.
    bool check(const SIM_Engine &engine);
    // Makes the objects and relationships in the state (after check()).
    bool build(SIM_SimulationState &state) const;

    const std::string &getError() const { return myError; }

    bool hasTimeStep() const { return myHasTimeStep; }
    fpreal64 getTimeStep() const { return myTimeStep; }
    bool hasFrames() const { return myHasFrames; }
    int getStartFrame() const { return myStartFrame; }
    int getEndFrame() const { return myEndFrame; }
    bool hasMaxFeedback() const { return myHasMaxFeedback; }
    int getMaxFeedback() const { return myMaxFeedback; }
    bool hasCache() const { return myHasCache; }
    bool getCacheEnabled() const { return myCacheEnabled; }
    int64 getCacheMaxMemory() const { return myCacheMaxMemory; }
    bool getCacheSaveToDisk() const { return myCacheSaveToDisk; }
    bool getCacheSaveSubsteps() const { return myCacheSaveSubsteps; }
    const std::vector<Object> &getObjects() const { return myObjects; }
    const std::vector<Relationship> &getRelationships() const { return myRelationships; }

    // The largest frame number a scene or command line may ask for.
    static const int theMaxFrame = 1000000;

private:
    bool fail(const std::string &pointer, const std::string &message);
    // A field's "div": each axis and the voxel count within the settings
    // CORVANE_SIM_MAX_FIELD_AXIS and CORVANE_SIM_MAX_FIELD_VOXELS.
    bool checkDivisions(const Option &opt);
    bool checkItem(const SIM_Engine &engine, Item &item, const char *basetype,
                   const char *fixedpath);
    bool loadGeometry(Item &item);
    bool buildItem(SIM_Data &parent, const Item &item) const;

    std::string myName;
    std::string myDir;
    std::string myError;

    bool myHasTimeStep = false;
    fpreal64 myTimeStep = 1.0 / 30.0;
    bool myHasFrames = false;
    int myStartFrame = 1;
    int myEndFrame = 1;
    bool myHasMaxFeedback = false;
    int myMaxFeedback = 10;
    bool myHasCache = false;
    bool myCacheEnabled = true;
    int64 myCacheMaxMemory = 52428800;
    bool myCacheSaveToDisk = false;
    bool myCacheSaveSubsteps = false;
    std::vector<Object> myObjects;
    std::vector<Relationship> myRelationships;
};

#endif
