/*
 * Gives a test its own temporary directory, builds paths inside it, and reads or writes whole
 * files as raw bytes. Callers check ok() first, because a failed creation leaves the directory
 * name empty.
 */
#ifndef GEO_SCRATCHDIR_H
#define GEO_SCRATCHDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A scratch directory for file tests, removed with its files.
class GEO_ScratchDir
{
public:
    GEO_ScratchDir()
    {
        char tmpl[] = "/tmp/geo_test_XXXXXX";
        // mkdtemp overwrites the X characters in place, so the template must be a writable array.
        if (::mkdtemp(tmpl))
            myDir = tmpl;
    }
    ~GEO_ScratchDir()
    {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ec;
        if (!myDir.empty())
            std::filesystem::remove_all(myDir, ec);
    }
    // A copy would remove the same directory a second time, possibly while the other object still
    // uses it.
    GEO_ScratchDir(const GEO_ScratchDir &) = delete;
    GEO_ScratchDir &operator=(const GEO_ScratchDir &) = delete;

    bool ok() const { return !myDir.empty(); }
    std::string path(const char *name) const { return myDir + "/" + name; }

    static std::string read(const std::string &path)
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string &path, const std::string &bytes)
    {
        std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    std::string myDir;
};

#endif
