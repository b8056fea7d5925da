#ifndef TIVRO_SOURCEFILE_H
#define TIVRO_SOURCEFILE_H

// Images read from files, in one of two forms: a pattern (a name with a
// frame variable: the matching files, numbered by their frame numbers) or
// a list (frame 1 the first file, frame 2 the second ...).  The pattern
// form keeps its per-frame information sparsely, one entry per frame asked
// about, so frames far apart cost nothing.

#include "TIL_FileSequence.h"
#include "TIVRO_ImageSource.h"

#include <map>
#include <string>
#include <vector>

class TIVRO_SourceFile : public TIVRO_ImageSource
{
public:
    TIVRO_SourceFile(TIVRO_WindowContext *viewer, int id, bool isPattern);

    // Process-wide load settings (from the command line).
    static void setLoadResolution(int width, int height);
    // Cineon conversion: off with the default points; on with a look-up
    // file; on with white point (0..1023), film gamma (above 0) and
    // image white point (0 or more).
    static void setCineonDefaults();
    static void setCineonLUT(const char *file);
    static void setCineonParms(int white, float gamma, int imageWhite);
    static int getLoadWidth();
    static int getLoadHeight();
    static void setColourOnly(bool on);
    static void setLoadAt8Bit(bool on);
    static void setNegativeFrames(bool on);
    static void setFractionalFrames(bool on);
    static bool getNegativeFrames();
    static bool getFractionalFrames();
    // Every frame variable ("$F0".."$F9", "$F", "${F}") replaced by "*".
    static std::string replaceFrameVariables(const std::string &name);

    void setPattern(const std::string &name);
    void setPatternParts(const std::string &prefix, const std::string &suffix);
    void setFileDigits(int digits) { myFileSequence.setFileDigits(digits); }
    void addFile(const std::string &name, int frame, int count);
    void addFrameFile(const std::string &name);

    // Puts the file of a frame into the frame list (turning it on) or
    // takes it out.
    void keepFrame(int frame);
    void dropFrame(int frame);
    const std::vector<std::string> &getFrameFiles() const { return myFrameFiles; }
    bool usesFrameList() const { return myUseFrameList; }
    // A fixed resolution, applied again at every open.
    void setResolution(int xres, int yres);

    bool isPattern() const { return myIsPattern; }
    const std::string &getPattern() const { return myPattern; }
    const std::string &getFullPattern() const { return myFullPattern; }
    int getNumFiles() const { return int(myFiles.size()); }
    const std::string &getFileName(int i) const { return myFiles[size_t(i)].name; }
    const std::vector<int> &getExistingFrames() const { return myExistingFrames; }
    // Frames whose information is kept.
    int getNumKeptFrames() const { return int(myFrameInfo.size()); }
    int getFirstFileFrame() const { return myFirstFileFrame; }

    bool open(int &token, int flag, double time) override;
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double time) override;
    bool frameExists(int frame, bool exact) override;
    int getSubstituteFrame(int frame);
    int getImageFrame(int frame, bool exact) override;
    bool readImage(PXL_Raster &raster, int frame) override;
    bool isFileBased() const override { return true; }
    std::string getSourceName() const override { return myBaseName; }
    std::string getFullSourceName() const override { return myPattern; }
    void setCollapseBlack(bool on) override;
    void clearSequenceCache() override;
    bool isCachingNeeded() const override { return myCaching; }
    void setCaching(bool on) override;
    std::string getCacheKey(int frame) override;
    bool deleteFrame(int index) override;
    void addFrame(int index) override;
    bool canAddFrame() const override { return true; }
    // List form: the name of file k (from 1) after its last "/".
    bool getFrameName(int k, std::string &name) const;
    bool getImageBounds(double time, int &x1, int &y1, int &x2, int &y2) override;
    bool getComment(double time, std::string &text) override;
    void setComment(const char *text, double time) override;
    // The base's text, the file's own details and the missing frames.
    std::string getInfoText() override;
    void sourceChanged(bool notifyManager) override;
    // New positions of the existing frames from key times (seconds), one
    // per existing frame; false when the counts differ.
    bool applyBlocking(const std::vector<float> &keyTimes);
    void applyBlocking(const CH_Channel &channel) override;
    // The missing frames of the sequence, eight to a line.
    std::string getMissingFramesText();
    // The file an image frame reads (after the missing-frame mode).
    bool getFrameFile(int frame, std::string &name);

private:
    struct GroupedFile
    {
        std::string name;
        TIL_Sequence sequence;
        int dataWindow[4] = {0, 0, -1, -1};
        std::string comment;
        bool infoLoaded = false;
    };
    bool fileInfo(const std::string &name, TIL_Sequence &seq, int *window = nullptr) const;
    // The frame of the file shown at a time (pattern: the file's frame;
    // list: the file's number from 1).
    int imageFileFrame(double time);
    bool findFrameFile(int frame, std::string &name);
    void loadInfo(GroupedFile &f, bool force);
    int missingMode() const;

    TIL_FileSequence myFileSequence;
    std::vector<std::string> myFrameFiles;
    std::vector<int> myExistingFrames;
    std::vector<GroupedFile> myFiles;
    std::map<int, TIL_Sequence> myFrameInfo;
    std::map<int, std::string> myComments;
    std::string myPattern;
    std::string myFullPattern;
    std::string myBaseName;
    int mySlotCount;
    int myFirstFileFrame;
    int myNoInfo;
    int myOverrideXres;
    int myOverrideYres;
    bool myOverrideRes;
    bool myCaching;
    bool myUseFrameList;
    bool myIsPattern;
    bool myStartRecorded;
    bool myOpened;
};

#endif
