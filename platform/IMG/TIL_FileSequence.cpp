/*
 * Finds the files of a numbered image sequence and answers questions about them. setNewPattern()
 * splits the pattern around its "*", lists the directory and lets matchFrame() pick names; the
 * queries then read myFiles, whose order by frame gives first, last and neighbours without
 * sorting. The digit filter applies only while listing, so setFileDigits() has to come before
 * setNewPattern().
 */
#include "TIL_FileSequence.h"

#include "IMG_File.h"
#include "IMG_Stat.h"
#include "TIL_Sequence.h"

#include <memory>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <numeric>

bool
TIL_FileSequence::matchFrame(const std::string &name, const std::string &prefix,
                             const std::string &suffix, int digits, int &frame)
{
    // The length test demands at least one character for the frame and keeps prefix and suffix
    // from overlapping: with "a." and ".pic", "a.pic" has 5 characters, not more than 6, and is
    // refused.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string num = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    size_t start = num[0] == '-' ? 1 : 0;
    // At most nine digits, so atoi() below stays within int.
    if (start >= num.size() || num.size() - start > 9)
        return false;
    for (size_t i = start; i < num.size(); ++i)
        if (num[i] < '0' || num[i] > '9')
            return false;
    const int n = int(num.size() - start);
    const bool padded = n > 1 && num[start] == '0';
    if (digits == 0 && padded)
        return false;
    // A positive count is a minimum width: with 4, "0012" and "12345" match, but "12" and "00012"
    // do not.
    if (digits > 0 && n != digits && !(n > digits && !padded))
        return false;
    frame = std::atoi(num.c_str());
    return true;
}

bool
TIL_FileSequence::setNewPattern(const std::string &pattern)
{
    myPattern = pattern;
    myFiles.clear();
    const size_t star = pattern.find('*');
    if (pattern.empty())
        return false;
    if (star == std::string::npos)
    {
        // A name without a frame: that one file, as frame 1.
        if (::access(pattern.c_str(), R_OK) != 0)
            return false;
        myFiles[1] = pattern;
        return true;
    }
    const size_t slash = pattern.rfind('/', star);
    // "img/a.*.pic" gives lead "img/", prefix "a." and suffix ".pic". Without a slash "." is
    // listed but lead stays empty, so the names stay as relative as the pattern.
    const std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    const std::string lead = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string prefix = pattern.substr(lead.size(), star - lead.size());
    const std::string suffix = pattern.substr(star + 1);
    if (suffix.find('/') != std::string::npos)
        return false;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return false;
    while (struct dirent *e = ::readdir(d))
    {
        int frame;
        // Names such as a.1.pic and a.01.pic can give the same frame; the first one listed is
        // kept.
        if (matchFrame(e->d_name, prefix, suffix, myDigits, frame) && !myFiles.count(frame))
            myFiles[frame] = lead + e->d_name;
    }
    ::closedir(d);
    return true;
}

bool
TIL_FileSequence::getFrameRange(int &first, int &last) const
{
    if (myFiles.empty())
        return false;
    first = myFiles.begin()->first;
    last = myFiles.rbegin()->first;
    return true;
}

bool
TIL_FileSequence::getFilename(int frame, std::string &name) const
{
    auto it = myFiles.find(frame);
    if (it == myFiles.end())
        return false;
    name = it->second;
    return true;
}

int
TIL_FileSequence::getFrameStep() const
{
    long step = 0;
    int prev = 0;
    bool have = false;
    for (const auto &f : myFiles)
    {
        // The gcd of 0 and a number is that number, so the first gap starts it: frames 1, 5, 11
        // have gaps 4 and 6, step 2.
        if (have)
            step = std::gcd(step, long(f.first) - long(prev));
        prev = f.first;
        have = true;
    }
    return step > 0 && step < INT_MAX ? int(step) : 1;
}

int
TIL_FileSequence::getClosestPrevFrame(int frame) const
{
    auto it = myFiles.upper_bound(frame);
    // Nothing lies before the first frame, so that one is returned instead; with no files, frame
    // itself comes back.
    if (it == myFiles.begin())
        return myFiles.empty() ? frame : it->first;
    return std::prev(it)->first;
}

int
TIL_FileSequence::getClosestNextFrame(int frame) const
{
    auto it = myFiles.lower_bound(frame);
    if (it == myFiles.end())
        return myFiles.empty() ? frame : myFiles.rbegin()->first;
    return it->first;
}

int
TIL_FileSequence::getClosestFrame(int frame) const
{
    const int p = getClosestPrevFrame(frame), n = getClosestNextFrame(frame);
    // With frames 1, 5, 11, asking for 8 finds 5 and 11 both 3 away, and the tie goes to the
    // earlier one.
    return (long(frame) - p) <= (long(n) - frame) ? p : n;
}

bool
TIL_FileSequence::getSingleFileInfo(const std::string &name, TIL_Sequence &seq)
{
    std::unique_ptr<IMG_File> file(IMG_File::open(name.c_str()));
    if (!file)
        return false;
    const IMG_Stat &stat = file->getStat();
    seq.setResolution(int(stat.getXres()), int(stat.getYres()));
    std::vector<std::string> planes;
    for (int i = 0; i < stat.getNumPlanes(); ++i)
        planes.push_back(stat.getPlaneName(i));
    seq.setPlanes(planes);
    seq.setAspect(stat.getAspectRatio());
    file->close();
    return true;
}

bool
TIL_FileSequence::getFileInfo(TIL_Sequence &seq) const
{
    int first, last;
    if (!getFrameRange(first, last) || !getSingleFileInfo(myFiles.begin()->second, seq))
        return false;
    seq.setStart(float(first));
    // The length spans gaps: frames 1, 5, 11 give 11, not 3.
    seq.setLength(last - first + 1);
    seq.setStill(myFiles.size() == 1);
    return true;
}
