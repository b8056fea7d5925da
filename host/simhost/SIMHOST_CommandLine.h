#ifndef SIMHOST_COMMANDLINE_H
#define SIMHOST_COMMANDLINE_H

// simhost's command line:
//   simhost [-f first last] [-b frame] [-s statefile] [-l statefile]
//           [-g pattern] [-P] scene.json
//   simhost -t [TYPE]

#include <string>
#include <vector>

class SIMHOST_CommandLine
{
public:
    SIMHOST_CommandLine();

    // False with a message on a bad command line.
    bool parse(const std::vector<std::string> &args);
    const std::string &getError() const { return myError; }
    static const char *usage();

    bool getHelp() const { return myHelp; }
    bool hasFrames() const { return myHasFrames; }
    int getFirstFrame() const { return myFirst; }
    int getLastFrame() const { return myLast; }
    // 0 when no return frame was asked for.
    int getBackFrame() const { return myBack; }
    const std::string &getSaveFile() const { return mySave; }
    const std::string &getLoadFile() const { return myLoad; }
    const std::string &getGeometryPattern() const { return myGeometry; }
    const std::string &getSceneFile() const { return myScene; }
    // -t: list the data types, or with a type its options (no scene).
    bool getListTypes() const { return myListTypes; }
    const std::string &getListType() const { return myListType; }
    // -P: a progress dialog while simulating.
    bool getProgressDialog() const { return myProgressDialog; }

private:
    bool frameNumber(const std::string &text, const char *what, int &out);

    std::string myError;
    bool myHelp;
    bool myHasFrames;
    int myFirst;
    int myLast;
    int myBack;
    std::string mySave;
    std::string myLoad;
    std::string myGeometry;
    std::string myScene;
    bool myListTypes;
    std::string myListType;
    bool myProgressDialog;
};

#endif
