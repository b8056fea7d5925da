#ifndef SMALLDISK_H
#define SMALLDISK_H

// A small tmpfs mounted on a scratch directory for full-disk and read-only
// cases; needs root (ok() is false otherwise, and the test skips).  Fill()
// takes all of its free space.  Unmounted and removed at the end.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace progtest
{

class SmallDisk
{
public:
    explicit SmallDisk(unsigned kib)
    {
        if (::geteuid() != 0)
            return;
        std::string templ = (std::filesystem::temp_directory_path() / "corvane-disk-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data()))
            return;
        myPath = buf.data();
        const std::string opts = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("tmpfs", myPath.c_str(), "tmpfs", 0, opts.c_str()) == 0)
            myMounted = true;
    }
    ~SmallDisk()
    {
        if (myMounted)
            ::umount2(myPath.c_str(), MNT_DETACH);
        if (!myPath.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(myPath, ec);
        }
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return myMounted; }
    const std::string &path() const { return myPath; }
    std::string file(const std::string &name) const { return myPath + "/" + name; }

    // Takes every free block with one filler file.
    void fill()
    {
        std::ofstream out(file(".filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (out.write(block.data(), (std::streamsize)block.size()) && out.flush())
        {
        }
    }
    // Makes the whole disk read-only (true when it is).
    bool makeReadOnly()
    {
        return myMounted &&
               ::mount("tmpfs", myPath.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string myPath;
    bool myMounted = false;
};

} // namespace progtest

#endif
