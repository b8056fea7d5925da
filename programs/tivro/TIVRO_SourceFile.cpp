/*
 * Supplies a viewer with images from disk, taken either from a list of separately added files or
 * from a numbered pattern. Nearly every path starts with open(), which turns a time into a frame
 * and leaves the matching header information in mySequence, where the frame mapping and the cache
 * key pick it up. To show a frame, getFrameFile() maps it to a file name, allowing for missing and
 * deleted frames, and readImage() decodes that file into 8-bit RGBA rows. For patterns the
 * information is kept per frame in myFrameInfo until clearSequenceCache() makes the next open()
 * search the disk again. The load options are process-wide, so a change to one affects all
 * sources.
 */
#include "TIVRO_SourceFile.h"


#include "CH_Channel.h"
#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Plane.h"
#include "PXL_Raster.h"
#include "TIL_CompOptions.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UT_String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Zero keeps the resolution found in the file. setLoadResolution() sets the pair together, so
// testing the width alone is enough.
int theLoadWidth = 0;
int theLoadHeight = 0;
bool theColourOnly = false;
// Affects only the header information read by fileInfo(); readImage() asks for 8-bit data whatever
// this says.
bool theLoadAt8Bit = false;
bool theNegativeFrames = true;
bool theFractionalFrames = false;

// Halves go up for negative values too: -2.5 gives -2, where std::lround would give -3. Frame
// numbers may be negative, so the steps stay even across zero.
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

// A name that ends in a slash has nothing after it and comes back whole: "a/b.pic" gives "b.pic",
// but "a/b/" stays "a/b/".
std::string
afterLastSlash(const std::string &s)
{
    const size_t p = s.rfind('/');
    return p == std::string::npos || p + 1 == s.size() ? s : s.substr(p + 1);
}
} // namespace

void
TIVRO_SourceFile::setCineonDefaults()
{
    TIL_CompOptions::setCineonParms(false, "", 685, 0.6f, 4095);
}

// A null or empty name leaves the present conversion as it is.
void
TIVRO_SourceFile::setCineonLUT(const char *file)
{
    if (file && *file)
        TIL_CompOptions::setCineonParms(true, file, 685, 0.6f, 4095);
}

// Out-of-range input is pulled in rather than refused: white is held to 0..1023, a gamma of zero
// or less becomes 0.001 and a negative image white becomes 0. The empty file name means a table
// set by setCineonLUT() is not passed on.
void
TIVRO_SourceFile::setCineonParms(int white, float gamma, int imageWhite)
{
    TIL_CompOptions::setCineonParms(true, "", std::clamp(white, 0, 1023), gamma > 0 ? gamma : 0.001f,
                                    std::max(0, imageWhite));
}

// Both sizes must be positive, otherwise the earlier pair is kept; a call with zeros does not
// switch the override off.
void
TIVRO_SourceFile::setLoadResolution(int width, int height)
{
    if (width > 0 && height > 0)
    {
        theLoadWidth = width;
        theLoadHeight = height;
    }
}
int TIVRO_SourceFile::getLoadWidth() { return theLoadWidth; }
int TIVRO_SourceFile::getLoadHeight() { return theLoadHeight; }
void TIVRO_SourceFile::setColourOnly(bool on) { theColourOnly = on; }
void TIVRO_SourceFile::setLoadAt8Bit(bool on) { theLoadAt8Bit = on; }
void TIVRO_SourceFile::setNegativeFrames(bool on) { theNegativeFrames = on; }
void TIVRO_SourceFile::setFractionalFrames(bool on) { theFractionalFrames = on; }
bool TIVRO_SourceFile::getNegativeFrames() { return theNegativeFrames; }
bool TIVRO_SourceFile::getFractionalFrames() { return theFractionalFrames; }

// myNoInfo starts at 1, so getSequenceInfo() returns null for a pattern until open() has read a
// header.
TIVRO_SourceFile::TIVRO_SourceFile(TIVRO_WindowContext *viewer, int id, bool isPattern)
    : TIVRO_ImageSource(viewer, id), mySlotCount(0), myFirstFileFrame(1), myNoInfo(1),
      myOverrideXres(0), myOverrideYres(0), myOverrideRes(false), myCaching(true), myUseFrameList(false), myIsPattern(isPattern), myStartRecorded(false), myOpened(false)
{
    myTypeName = "Image Files";
}

// Must run before the variables are expanded in setPattern(), or $F would be treated as an
// ordinary variable. "a.$F4.pic" and "a.${F}.pic" both become "a.*.pic".
std::string
TIVRO_SourceFile::replaceFrameVariables(const std::string &name)
{
    std::string out;
    for (size_t i = 0; i < name.size();)
    {
        if (name.compare(i, 4, "${F}") == 0)
        {
            out += '*';
            i += 4;
        }
        else if (name.compare(i, 2, "$F") == 0)
        {
            out += '*';
            i += 2;
            // Only one padding digit belongs to the variable: "$F12" becomes "*2".
            if (i < name.size() && name[i] >= '0' && name[i] <= '9')
                ++i;
        }
        else
            out += name[i++];
    }
    return out;
}

// The early return compares with the expanded pattern, so a name containing $F is worked through
// again on each call, with the same result. Setting a pattern does not search the disk: a source
// already opened keeps its files until clearSequenceCache() has run.
void
TIVRO_SourceFile::setPattern(const std::string &name)
{
    if (!myPattern.empty() && myPattern == name)
        return;
    myFullPattern = name;
    myBaseName = afterLastSlash(name);
    // The deep copy is needed because the string from replaceFrameVariables() is gone at the end
    // of this statement, while p is still to be changed.
    UT_String p(UT_String::ALWAYS_DEEP, replaceFrameVariables(name).c_str());
    p.expandVariables();
    myPattern = p.buffer() ? p.buffer() : "";
}

// Rebuilds only the names for display; myPattern, which finds the files, is not touched. With four
// digits, "/a/b/" and ".pic" give the full name "/a/b/$F4.pic" and the base name "$F4.pic".
void
TIVRO_SourceFile::setPatternParts(const std::string &prefix, const std::string &suffix)
{
    myFullPattern = prefix + "$F";
    if (myFileSequence.getFileDigits() > 0)
        myFullPattern += std::to_string(myFileSequence.getFileDigits());
    myFullPattern += suffix;
    const size_t slash = myFullPattern.rfind('/');
    myBaseName = slash == std::string::npos ? myFullPattern : myFullPattern.substr(slash + 1);
    // "$F.pic" alone says little: show the folder that holds it too.
    const size_t dot = myBaseName.rfind('.');
    // A dot at position 2 means that nothing stands between $F and the extension. "/a/b/$F.pic" is
    // shown as "b/$F.pic", while "$F4.pic" has its dot at 3 and stays short.
    if (slash != std::string::npos && myBaseName.compare(0, 2, "$F") == 0 && dot == 2)
    {
        // rfind looks at slash - 1 and before, so a slash at position 0 has to be excluded first
        // or the subtraction would wrap around.
        const size_t further = slash > 0 ? myFullPattern.rfind('/', slash - 1) : std::string::npos;
        if (further != std::string::npos)
            myBaseName = myFullPattern.substr(further + 1);
    }
}

// The position in myFiles decides which frame shows the file: open() and getSequenceInfo() replace
// the start and length given here with 1 and the number of files.
void
TIVRO_SourceFile::addFile(const std::string &name, int frame, int count)
{
    GroupedFile f;
    f.name = name;
    f.sequence.setStart(float(frame));
    f.sequence.setLength(count);
    myFiles.push_back(f);
}

// Turns the kept list on, even when the name is already in it. From then on a file outside the
// list counts as missing in getFrameFile().
void
TIVRO_SourceFile::addFrameFile(const std::string &name)
{
    if (std::find(myFrameFiles.begin(), myFrameFiles.end(), name) == myFrameFiles.end())
        myFrameFiles.push_back(name);
    myUseFrameList = true;
}

// Without a viewer the answer is 3, for which getSubstituteFrame() returns the frame unchanged.
int
TIVRO_SourceFile::missingMode() const
{
    return myViewer ? myViewer->getMissingFrameMode() : 3;
}

// Reads the header, not the pixels. On failure seq and window are left untouched, and callers rely
// on this to go on with the values they already had.
bool
TIVRO_SourceFile::fileInfo(const std::string &name, TIL_Sequence &seq, int *window) const
{
    IMG_FileParms parms;
    if (theLoadAt8Bit)
        parms.setDataType(IMG_UCHAR);
    std::unique_ptr<IMG_File> file(IMG_File::open(name.c_str(), &parms));
    if (!file)
        return false;
    const IMG_Stat &stat = file->getStat();
    seq.setResolution(int(stat.getXres()), int(stat.getYres()));
    std::vector<TIL_Plane> planes;
    static const char *const names[] = {"r", "g", "b", "a"};
    for (int i = 0; i < stat.getNumPlanes(); ++i)
    {
        // At most four components are named, and at least one. A lone component is called "a" in
        // plane A and "v" in any other plane.
        const int n = std::min(4, stat.getPlane(i)->getComponentCount());
        std::vector<std::string> comps(names, names + std::max(1, n));
        if (n == 1)
            comps = {std::string(stat.getPlaneName(i)) == "A" ? "a" : "v"};
        planes.emplace_back(stat.getPlaneName(i), 0, comps);
    }
    seq.setPlaneList(planes);
    seq.setAspect(stat.getAspectRatio());
    if (window)
        stat.getDataWindow(window[0], window[1], window[2], window[3]);
    file->close();
    return true;
}

void
TIVRO_SourceFile::loadInfo(GroupedFile &f, bool force)
{
    if (f.infoLoaded && !force)
        return;
    // Set before the attempt, so a file that cannot be read is tried once and not at every open().
    // sourceChanged() forces another try.
    f.infoLoaded = true;
    fileInfo(f.name, f.sequence, f.dataWindow);
}

// A file list is worked out anew on each call. A pattern is searched on the first call only; later
// calls take the frame's information from myFrameInfo or read it once. Returns false while no
// header information is available.
bool
TIVRO_SourceFile::open(int &, int, double time)
{
    // CURRENT_TIME is a marker and not a real time, so it has to be replaced before any
    // arithmetic.
    if (time == CURRENT_TIME)
        time = theCurrentTime;
    // Time 0 is frame 1: at 24 frames per second, 0.5 gives 12 + 1 = 13.
    int frame = nearest(time * myFrameRate) + 1;
    if (!myIsPattern)
    {
        myFirstFileFrame = 1;
        // Puts the start of the range on the first file: with myRangeStart 10, frame 10 becomes 1.
        if (myOverrideStart)
            frame = frame - myRangeStart + 1;
        const int n = int(myFiles.size());
        if (n == 0)
        {
            setPattern(" ");
            myNoInfo = 1;
            mySequence.reset();
        }
        else
        {
            // Frames before or after the list take the information of the first or last file.
            GroupedFile &f = myFiles[size_t(std::clamp(frame, 1, n) - 1)];
            loadInfo(f, false);
            mySequence = f.sequence;
            setPattern(f.name);
            myNoInfo = 0;
        }
        mySequence.setStart(1.0f);
        mySequence.setStill(false);
        mySequence.setLength(n);
    }
    else if (!myOpened)
    {
        // Set before the search, so a pattern that matches nothing is not searched for again until
        // clearSequenceCache().
        myOpened = true;
        myFileSequence.setNewPattern(myPattern);
        int first = 0, last = 0;
        myNoInfo = 1;
        myExistingFrames.clear();
        mySlotCount = 0;
        myFrameInfo.clear();
        if (myFileSequence.getFrameRange(first, last))
        {
            std::string name;
            // The information of the frame asked for, else of the first file.
            if (!myFileSequence.getFilename(frame, name))
                myFileSequence.getFilename(first, name);
            if (fileInfo(name, mySequence))
                myNoInfo = 0;
            mySequence.setStart(float(first));
            mySequence.setLength(last - first + 1);
            // Kept as distances from the first frame: files 5, 7 and 8 give 0, 2 and 3. Collapsing
            // looks up the n-th file here.
            for (const auto &f : myFileSequence.getFiles())
                myExistingFrames.push_back(f.first - first);
        }
        if (theLoadWidth != 0)
            mySequence.setResolution(theLoadWidth, theLoadHeight);
        // A step of 1 counts as not chosen, so the step found in the files is used; any other step
        // is respected. Collapsing closes the gaps, which leaves nothing to step over.
        if (!myCollapseBlack && myFrameStep == 1)
            myFrameStep = myFileSequence.getFrameStep();
        else if (myCollapseBlack)
            myFrameStep = 1;
        mySequence.setFrameRate(myFrameRate);
        myFirstFileFrame = nearest(mySequence.getStart());
        // Slots count the gaps as well: files 5, 7 and 8 make four. Zero slots keep the later
        // branches and getSequenceInfo() from looking anything up.
        mySlotCount = myNoInfo ? 0 : mySequence.getLength();
        const int rel = frame - myFirstFileFrame;
        if (rel >= 0 && rel < mySlotCount)
            myFrameInfo[rel] = mySequence;
    }
    else
    {
        int rel = frame - myFirstFileFrame;
        bool skip = false;
        if (myCollapseBlack)
        {
            // Turns a position among the existing files into a slot: with files 5, 7 and 8, frame
            // 6 has rel 1, which becomes slot 2, the file of frame 7.
            if (rel < 0)
                skip = true;
            else if (rel < int(myExistingFrames.size()))
                rel = myExistingFrames[size_t(rel)];
        }
        if (!skip && rel >= 0 && rel < mySlotCount)
        {
            auto it = myFrameInfo.find(rel);
            if (it != myFrameInfo.end())
                mySequence = it->second;
            else
            {
                std::string name;
                // When no file is found or it cannot be read, the slot takes over what mySequence
                // held from the frame opened before.
                if (myFileSequence.getFilename(rel + myFirstFileFrame, name))
                    fileInfo(name, mySequence);
                mySequence.setStart(float(myFirstFileFrame));
                mySequence.setLength(mySlotCount);
                mySequence.setFrameRate(myFrameRate);
                myFrameInfo[rel] = mySequence;
            }
        }
    }
    // With a kept list the range shrinks to the lowest and highest kept numbers: keeping only
    // files 3 and 7 gives start 3 and length 5. If no name holds a number, the range is one frame
    // at 0.
    if (myIsPattern && !myNoInfo && myUseFrameList && !myFrameFiles.empty())
    {
        int lo = 0, hi = 0;
        bool any = false;
        for (const std::string &n : myFrameFiles)
        {
            UT_String s(UT_String::ALWAYS_DEEP, n.c_str()), pre, num, suf;
            if (!s.parseNumberedFilename(pre, num, suf, theNegativeFrames, theFractionalFrames))
                continue;
            const int f = std::atoi(num.buffer());
            lo = any ? std::min(lo, f) : f;
            hi = any ? std::max(hi, f) : f;
            any = true;
        }
        mySequence.setStart(any ? float(lo) : 0.0f);
        mySequence.setLength(any ? hi - lo + 1 : 1);
    }
    // Recorded at the first open() only, and after the kept list may have moved the start.
    if (!myStartRecorded)
    {
        myStartRecorded = true;
        myRangeStart = nearest(mySequence.getStart());
    }
    // Repeated for all branches because the file list branch copies a sequence without setting its
    // rate. The resolution override comes last so that it wins over the header and the load
    // resolution.
    mySequence.setFrameRate(myFrameRate);
    if (myOverrideRes)
        mySequence.setResolution(myOverrideXres, myOverrideYres);
    return myNoInfo == 0;
}

// Leaves mySequence alone. The pointer leads into myFiles or myFrameInfo, so it must not be held
// across addFile() or clearSequenceCache(). A pattern must have been opened first, otherwise the
// answer is null.
const TIL_Sequence *
TIVRO_SourceFile::getSequenceInfo(double time)
{
    const int n = int(myFiles.size());
    if (!myIsPattern)
    {
        if (n == 0)
            return nullptr;
        // Counts from 0, unlike open(). With a range starting at 10, frame 10 lies at time 9 /
        // rate, and 9 - 10 + 1 gives index 0.
        int k = nearest(time * myFrameRate);
        if (myOverrideStart)
            k = k - myRangeStart + 1;
        GroupedFile &f = myFiles[size_t(std::clamp(k, 0, n - 1))];
        loadInfo(f, false);
        f.sequence.setStart(1.0f);
        f.sequence.setStill(false);
        f.sequence.setLength(n);
        f.sequence.setFrameRate(myFrameRate);
        return &f.sequence;
    }
    if (myNoInfo || mySlotCount <= 0)
        return nullptr;
    // Gives the slot, counted from 0: with the first file at 5, frame 7 lies at time 6 / rate, and
    // 6 - 5 + 1 = 2.
    const int k = std::clamp(nearest(time * myFrameRate) - myFirstFileFrame + 1, 0, mySlotCount - 1);
    auto it = myFrameInfo.find(k);
    if (it == myFrameInfo.end())
    {
        // Starts from the current information, so a slot whose file is absent or unreadable still
        // has a usable size and planes.
        TIL_Sequence seq = mySequence;
        std::string name;
        if (myFileSequence.getFilename(myFirstFileFrame + k, name))
            fileInfo(name, seq);
        seq.setStart(float(myFirstFileFrame));
        seq.setLength(mySlotCount);
        seq.setFrameRate(myFrameRate);
        it = myFrameInfo.emplace(k, seq).first;
    }
    // Collapsed, the length is the number of files and not of slots: 3 instead of 4 for files 5, 7
    // and 8. The stored entry itself is changed, so switching back depends on setCollapseBlack()
    // clearing myFrameInfo.
    if (myCollapseBlack)
        it->second.setLength(int(myExistingFrames.size()));
    return &it->second;
}

bool
TIVRO_SourceFile::frameExists(int frame, bool)
{
    if (!myIsPattern)
    {
        if (myOverrideStart)
            frame = frame - myRangeStart + 1;
        if (frame < 1 || frame > int(myFiles.size()))
            return false;
        return !myUseFrameList ||
               std::find(myFrameFiles.begin(), myFrameFiles.end(), myFiles[size_t(frame - 1)].name) !=
                   myFrameFiles.end();
    }
    // Goes from range numbers to file numbers: with files from 5 and a range from 20, frame 21 is
    // file 6.
    if (myOverrideStart)
        frame = frame + myFirstFileFrame - myRangeStart;
    // Collapsed frames stand side by side without gaps, so only their number matters.
    if (myCollapseBlack)
    {
        const int rel = frame - myFirstFileFrame;
        return rel >= 0 && rel < int(myExistingFrames.size());
    }
    if (!myFileSequence.doesFrameExist(frame))
        return false;
    std::string name;
    return !myUseFrameList || !myFileSequence.getFilename(frame, name) ||
           std::find(myFrameFiles.begin(), myFrameFiles.end(), name) != myFrameFiles.end();
}

// Chooses by the numbers of the files found for the pattern and does not look at the kept list;
// getFrameFile() tests the result against that list afterwards.
int
TIVRO_SourceFile::getSubstituteFrame(int frame)
{
    switch (missingMode())
    {
    case 0:
        return myFileSequence.getClosestFrame(frame);
    case 1:
        return myFileSequence.getClosestPrevFrame(frame);
    case 2:
        return myFileSequence.getClosestNextFrame(frame);
    default:
        return frame;
    }
}

// Works on mySequence, so open() must have run for the same frame. Returns -1 when the sequence
// has no image at that time. With exact set, the frame step is ignored.
int
TIVRO_SourceFile::getImageFrame(int frame, bool exact)
{
    const int index = mySequence.getImageIndex((frame - 1) / double(mySequence.getFrameRate()));
    if (index < 0)
        return -1;
    int f = index + nearest(mySequence.getStart());
    // Holds the first frame of each step: with start 1 and step 3, frames 4, 5 and 6 all give 4.
    if (myFrameStep >= 2 && !exact)
        f -= (f - int(mySequence.getStart())) % myFrameStep;
    if (myCollapseBlack && f - myFirstFileFrame >= 0 &&
        f - myFirstFileFrame < int(myExistingFrames.size()))
        f = myExistingFrames[size_t(f - myFirstFileFrame)] + myFirstFileFrame;
    // Has to come after the collapse lookup, which needs numbers counted from myFirstFileFrame.
    if (myOverrideStart)
        f -= myRangeStart - (myLockRange ? myStartFrame : myFirstFrame);
    return f;
}

// The size is remembered as well as applied, because open() refills mySequence from the headers.
// Sizes below 1 are ignored.
void
TIVRO_SourceFile::setResolution(int xres, int yres)
{
    if (xres < 1 || yres < 1)
        return;
    myOverrideRes = true;
    myOverrideXres = xres;
    myOverrideYres = yres;
    mySequence.setResolution(xres, yres);
}

// Takes the number as it stands, the file number for a pattern or the place from 1 in the list,
// without the range, step and collapse mapping of getFrameFile().
bool
TIVRO_SourceFile::findFrameFile(int frame, std::string &name)
{
    if (myIsPattern)
        return myFileSequence.getFilename(frame, name);
    if (frame < 1 || frame > int(myFiles.size()))
        return false;
    name = myFiles[size_t(frame - 1)].name;
    return true;
}

void
TIVRO_SourceFile::keepFrame(int frame)
{
    std::string name;
    if (findFrameFile(frame, name))
        addFrameFile(name);
}

// Leaves the list in force even when its last name goes, so an empty list means that no frame is
// left.
void
TIVRO_SourceFile::dropFrame(int frame)
{
    std::string name;
    if (findFrameFile(frame, name))
        myFrameFiles.erase(std::remove(myFrameFiles.begin(), myFrameFiles.end(), name),
                           myFrameFiles.end());
}

// Hides a frame from the viewer; the file on disk stays. The index counts from 0 at the start of
// the sequence. The first deletion lists all the other frames as kept, later ones just take a name
// off that list.
bool
TIVRO_SourceFile::deleteFrame(int index)
{
    int token = 0;
    open(token, 0, CURRENT_TIME);
    const int start = nearest(mySequence.getStart());
    const int last = nearest(mySequence.getStart() + mySequence.getLength() - 1);
    const int f = getImageFrame(start + index, false);
    if (!myUseFrameList)
    {
        // With frames 1 to 4 and f = 3, the files of 1, 2 and 4 are kept.
        for (int g = start; g <= last; g += myFrameStep)
            if (g != f)
                keepFrame(g);
        // Needed when the only frame is deleted: the loop then keeps nothing and addFrameFile()
        // never sets the flag.
        myUseFrameList = true;
        if (myViewer)
            myViewer->manager().removeFrame(this, f - start);
        // Called for its side effect: it clears the stored information and opens the pattern
        // again.
        if (myCollapseBlack)
            setCollapseBlack(true);
    }
    else
        dropFrame(f);
    // The version is part of the cache key, so images stored before the change are no longer
    // found.
    ++myVersion;
    return true;
}

// Brings back a deleted frame. Without a kept list every frame is still present, so there is
// nothing to do.
void
TIVRO_SourceFile::addFrame(int index)
{
    if (!myUseFrameList)
        return;
    int token = 0;
    open(token, 0, CURRENT_TIME);
    keepFrame(index + nearest(mySequence.getStart()));
    ++myVersion;
    if (myViewer)
        myViewer->refresh(true);
}

void
TIVRO_SourceFile::setCaching(bool on)
{
    // Only the change from on to off removes images, and the prefix limits that to the entries of
    // this source.
    if (myCaching && !on && myViewer)
        IMGUI_ViewerManager::theImageCache.removeKeysWithPrefix(getCacheKeyPrefix());
    myCaching = on;
}

// Holds what changes the picture: size, image frame, version and flip. Because the image frame is
// used and not the requested one, frames held by a step share one entry. open() must come first,
// since both size and mapping come from mySequence.
std::string
TIVRO_SourceFile::getCacheKey(int frame)
{
    int token = 0;
    open(token, 0, (frame - 1) / double(myFrameRate));
    return getCacheKeyPrefix() + std::to_string(mySequence.getXres()) + "x" +
           std::to_string(mySequence.getYres()) + ":" + std::to_string(getImageFrame(frame, false)) +
           ":" + std::to_string(myVersion) + ":" + std::to_string(myFlip);
}

bool
TIVRO_SourceFile::getFrameName(int k, std::string &name) const
{
    if (k < 1 || k > int(myFiles.size()))
        return false;
    name = afterLastSlash(myFiles[size_t(k - 1)].name);
    return true;
}

// Both branches come to f + 1, because open() sets myFirstFileFrame to 1 for a file list. The one
// is added because time 0 is frame 1.
int
TIVRO_SourceFile::imageFileFrame(double time)
{
    int token = 0;
    open(token, 0, time);
    const int f = nearest(getImageTime(time, false) * myFrameRate);
    return myIsPattern ? f + 1 : f - myFirstFileFrame + 2;
}

// A list keeps the data window with each file. For a pattern the header is read on each call,
// since myFrameInfo holds no window.
bool
TIVRO_SourceFile::getImageBounds(double time, int &x1, int &y1, int &x2, int &y2)
{
    const int f = imageFileFrame(time);
    std::string name;
    int window[4] = {0, 0, -1, -1};
    if (!myIsPattern)
    {
        if (f < 1 || f > int(myFiles.size()))
            return false;
        GroupedFile &file = myFiles[size_t(f - 1)];
        loadInfo(file, false);
        std::copy(file.dataWindow, file.dataWindow + 4, window);
    }
    else
    {
        TIL_Sequence seq;
        if (!myFileSequence.getFilename(f, name) || !fileInfo(name, seq, window))
            return false;
    }
    x1 = window[0];
    y1 = window[1];
    x2 = window[2];
    y2 = window[3];
    return true;
}

// For a list, true means only that the file exists, and the text may be empty. For a pattern,
// false means that no comment was ever set for the frame.
bool
TIVRO_SourceFile::getComment(double time, std::string &text)
{
    const int f = imageFileFrame(time);
    if (!myIsPattern)
    {
        if (f < 1 || f > int(myFiles.size()))
            return false;
        text = myFiles[size_t(f - 1)].comment;
        return true;
    }
    auto it = myComments.find(f);
    text = it == myComments.end() ? "" : it->second;
    return it != myComments.end();
}

// Null is stored as an empty text. A pattern accepts a comment for any frame number, while a list
// ignores frames outside it.
void
TIVRO_SourceFile::setComment(const char *text, double time)
{
    const int f = imageFileFrame(time);
    const std::string t = text ? text : "";
    if (!myIsPattern)
    {
        if (f >= 1 && f <= int(myFiles.size()))
            myFiles[size_t(f - 1)].comment = t;
    }
    else
        myComments[f] = t;
}

std::string
TIVRO_SourceFile::getInfoText()
{
    std::string out = TIVRO_ImageSource::getInfoText();
    std::string name;
    const int frame = nearest(theCurrentTime * myFrameRate) + 1;
    if (getFrameFile(frame, name))
        if (std::unique_ptr<IMG_File> file{IMG_File::open(name.c_str())})
        {
            UT_String extra;
            file->getAdditionalInfo(extra);
            std::string more = extra.buffer() ? extra.buffer() : "";
            file->close();
            if (!more.empty())
            {
                // Indents each line under the heading. The search goes on 3 characters later,
                // behind the inserted break and two spaces; otherwise it would find the same break
                // forever.
                for (size_t p = more.find('\n'); p != std::string::npos; p = more.find('\n', p + 3))
                    more.replace(p, 1, "\n  ");
                out += "\n\nFile Specifics:\n  " + more;
            }
        }
    return out + getMissingFramesText();
}

// Reads the headers of the listed files again, including those that failed before.
void
TIVRO_SourceFile::sourceChanged(bool notifyManager)
{
    TIVRO_ImageSource::sourceChanged(notifyManager);
    for (GroupedFile &f : myFiles)
        loadInfo(f, true);
}

// Maps a viewer frame to the file to be read, in this order: open, frame mapping, substitution for
// a missing frame, and last the kept list.
bool
TIVRO_SourceFile::getFrameFile(int frame, std::string &name)
{
    int token = 0;
    open(token, 0, (frame - 1) / double(myFrameRate));
    if (myNoInfo)
        return false;
    int f = getImageFrame(frame, false);
    if (!myIsPattern)
    {
        const int k = f - myFirstFrame;
        if (f < 0 || k < 0 || k >= int(myFiles.size()))
            return false;
        name = myFiles[size_t(k)].name;
    }
    else
    {
        // getImageFrame() gives -1 outside the sequence. The requested number is used instead, so
        // that a missing-frame mode can still find a neighbour.
        if (f < 0)
            f = frame;
        std::string file;
        // A deleted frame is treated as missing although its file is on disk, so it can be
        // substituted too.
        const bool listed = !myUseFrameList || (myFileSequence.getFilename(f, file) &&
                                                std::find(myFrameFiles.begin(), myFrameFiles.end(),
                                                          file) != myFrameFiles.end());
        if ((!myFileSequence.doesFrameExist(f) || !listed) && missingMode() != 3)
            f = getSubstituteFrame(f);
        if (!myFileSequence.getFilename(f, name))
            return false;
    }
    // Tested again because the substitute may itself be a deleted frame.
    return !myUseFrameList ||
           std::find(myFrameFiles.begin(), myFrameFiles.end(), name) != myFrameFiles.end();
}

// Delivers four 8-bit components per pixel whatever the file holds. Returns false when there is no
// file or no usable size; a file that breaks off part way still returns true, with the raster
// marked incomplete.
bool
TIVRO_SourceFile::readImage(PXL_Raster &raster, int frame)
{
    std::string name;
    if (!getFrameFile(frame, name))
        return false;
    IMG_FileParms parms;
    parms.setDataType(IMG_UCHAR);
    // Colour comes with its alpha.
    parms.selectPlanes("C A");
    std::unique_ptr<IMG_File> file(IMG_File::open(name.c_str(), &parms));
    if (!file)
        return false;
    const IMG_Stat &stat = file->getStat();
    const int w = int(stat.getDataWidth()), h = int(stat.getDataHeight());
    // The product is formed in 64 bits because two large int sizes could overflow. The limit is
    // 268,435,456 pixels, so 16384 x 16384 just passes; at 4 bytes each that is 1 GiB.
    if (w < 1 || h < 1 || int64(w) * h > (int64(1) << 28))
        return false;
    const int c = stat.getPlaneIndex("C"), a = stat.getPlaneIndex("A");
    // Without a plane named C the first plane supplies the colour.
    const int ci = c >= 0 ? c : 0;
    const int ccomps = stat.getNumPlanes() > 0 ? stat.getPlane(ci)->getComponentCount() : 0;
    // Every row is written below (or cleared when it cannot be read).
    if (!prepareRaster(raster, w, h, stat))
        return false;
    // Four components in one plane (RGBA) are the raster's own layout: the
    // rows are read into it as they stand.
    const bool direct = ccomps == 4 && !theColourOnly && stat.planeOffset(ci) == 0 &&
                        size_t(stat.bytesPerScanline()) == size_t(w) * 4;
    std::vector<uint8> row(direct ? 0 : size_t(stat.bytesPerScanline()));
    for (int y = 0; y < h; ++y)
    {
        // When flipped, row 0 of the file goes to the bottom raster row, h - 1.
        const int ry = myFlip ? h - 1 - y : y;
        uint8 *p = raster.getPixel(0, ry);
        // The rows read so far stay; the raster says it is not whole.
        if (!file->readIntoBuffer(y, direct ? p : row.data()))
        {
            // Starts at the failed row itself, which may be partly written, and uses the same flip
            // as the reading so that it clears exactly the rows not yet filled.
            for (int rest = y; rest < h; ++rest)
                std::memset(raster.getPixel(0, myFlip ? h - 1 - rest : rest), 0, size_t(w) * 4);
            raster.setIncomplete(-1);
            break;
        }
        if (direct)
            continue;
        const uint8 *cp = row.data() + stat.planeOffset(ci);
        const uint8 *ap = a >= 0 ? row.data() + stat.planeOffset(a) : nullptr;
        if (ccomps == 3 && ap && !theColourOnly)
        {
            // The common case, colour and alpha planes, without the tests below.
            for (int x = 0; x < w; ++x, p += 4, cp += 3)
            {
                p[0] = cp[0];
                p[1] = cp[1];
                p[2] = cp[2];
                p[3] = ap[x];
            }
            continue;
        }
        for (int x = 0; x < w; ++x, p += 4)
        {
            // A scanline holds one plane after another, with the components of each plane side by
            // side per pixel.
            const uint8 *s = cp + size_t(x) * size_t(ccomps);
            p[0] = ccomps > 0 ? s[0] : 0;
            // Absent components repeat the first, so a single-component image comes out grey.
            p[1] = ccomps > 1 ? s[1] : p[0];
            p[2] = ccomps > 2 ? s[2] : p[0];
            // Alpha is taken from a fourth colour component first, then from plane A, and is
            // otherwise opaque.
            p[3] = ccomps > 3 ? s[3] : ap ? ap[x] : 255;
            if (theColourOnly)
                p[3] = 255;
        }
    }
    file->close();
    return true;
}

// Makes the next open() search the disk again. The recorded range start survives, because
// myStartRecorded is not reset.
void
TIVRO_SourceFile::clearSequenceCache()
{
    myFrameInfo.clear();
    mySlotCount = 0;
    myFileSequence.setNewPattern("");
    myOpened = false;
}

// The order matters: open() must find the source closed to search again, and it reads the new flag
// when it sets the frame step. The rebuild happens even if the flag does not change, which
// deleteFrame() relies on, and it replaces offsets set by applyBlocking().
void
TIVRO_SourceFile::setCollapseBlack(bool on)
{
    clearSequenceCache();
    TIVRO_ImageSource::setCollapseBlack(on);
    int token = 0;
    open(token, 0, CURRENT_TIME);
    close(token);
}

// Puts new offsets in place of those found on disk, one key for each existing file; any other
// count is refused and nothing changes. At 24 frames per second with the first file at 5, a key at
// 0.5 stands on frame 13 and is stored as 8.
bool
TIVRO_SourceFile::applyBlocking(const std::vector<float> &keyTimes)
{
    if (!myIsPattern || keyTimes.size() != myExistingFrames.size())
        return false;
    // A key at time t stands on frame floor(t x rate + 0.5) + 1.
    for (size_t i = 0; i < keyTimes.size(); ++i)
        myExistingFrames[i] = int(std::floor(double(keyTimes[i]) * theFrameRate + 0.5)) + 1 -
                              myFirstFileFrame;
    ++myVersion;
    return true;
}

// If the number of keys does not match the files, the offsets stay as they were.
void
TIVRO_SourceFile::applyBlocking(const CH_Channel &channel)
{
    std::vector<float> times;
    for (int k = 0; k < channel.getNumKeys(); ++k)
        times.push_back(float(channel.getKeyTime(k)));
    applyBlocking(times);
}

// Returns an empty text when nothing is missing, so getInfoText() can append the result as it is.
std::string
TIVRO_SourceFile::getMissingFramesText()
{
    std::string out;
    int token = 0;
    if (open(token, 0, CURRENT_TIME))
    {
        if (const TIL_Sequence *seq = getSequence(theCurrentTime))
        {
            const int first = nearest(seq->getStart());
            const int last = nearest(seq->getStart() + seq->getLength() - 1);
            int n = 0;
            for (int f = first; f <= last; ++f)
                if (!frameExists(f, true))
                {
                    char buf[32];
                    std::snprintf(buf, sizeof(buf), "  %d", f);
                    out += buf;
                    // Breaks the line after every eighth number.
                    if (++n % 8 == 0)
                        out += "\n";
                }
            if (n > 0)
                out = "\n\nMissing Frames:\n" + out;
        }
    }
    close(token);
    return out;
}
