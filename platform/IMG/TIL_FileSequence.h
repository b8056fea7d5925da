#ifndef TIL_FILESEQUENCE_H
#define TIL_FILESEQUENCE_H

// The numbered files that match a pattern with one "*" standing for the
// frame number (digits, with a leading '-' for negative frames): the
// directory is listed once per pattern.  A pattern without "*" is the one
// file it names, as frame 1.  The digit count filters names:
// -1 any, 0 unpadded only, n exactly n digits.  Frames are kept sparsely,
// so frame numbers far apart cost nothing.

#include <map>
#include <string>

class TIL_Sequence;

class TIL_FileSequence
{
public:
    // Lists the directory for the pattern ("" forgets the files).  False
    // when the pattern is refused: empty, a "*" in a directory's name, a
    // directory that cannot be listed or, without "*", a file that cannot
    // be read.
    bool setNewPattern(const std::string &pattern);
    const std::string &getPattern() const { return myPattern; }
    void setFileDigits(int digits) { myDigits = digits; }
    int getFileDigits() const { return myDigits; }

    bool getFrameRange(int &first, int &last) const;
    int getNumFiles() const { return int(myFiles.size()); }
    bool doesFrameExist(int frame) const { return myFiles.count(frame) != 0; }
    // The file of a frame; false when there is none.
    bool getFilename(int frame, std::string &name) const;
    // The greatest common step between the frames (1 with fewer than 2).
    int getFrameStep() const;
    int getClosestFrame(int frame) const;
    int getClosestPrevFrame(int frame) const;
    int getClosestNextFrame(int frame) const;
    const std::map<int, std::string> &getFiles() const { return myFiles; }

    // The resolution, planes and pixel aspect of one image file into seq;
    // false when it does not open as an image.
    static bool getSingleFileInfo(const std::string &name, TIL_Sequence &seq);
    // The information of the files found (start, length, still when one
    // file, and the first file's image); false when there are none.
    bool getFileInfo(TIL_Sequence &seq) const;

    // Whether name matches prefix, a frame number and suffix; its frame.
    static bool matchFrame(const std::string &name, const std::string &prefix,
                           const std::string &suffix, int digits, int &frame);

private:
    std::map<int, std::string> myFiles;
    std::string myPattern;
    int myDigits = -1;
};

#endif
