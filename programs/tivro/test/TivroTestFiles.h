#ifndef TIVROTESTFILES_H
#define TIVROTESTFILES_H

// Small RGBA PNG files for the viewer's tests: the top half one colour,
// the bottom half another.

#include "IMG_File.h"
#include "IMG_Stat.h"

#include <memory>
#include <string>
#include <vector>

namespace tivrotest
{

struct Rgba
{
    unsigned char r, g, b, a;
};

inline bool
writePng(const std::string &path, int w, int h, Rgba top, Rgba bottom)
{
    IMG_Stat stat{unsigned(w), unsigned(h)};
    std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat));
    if (!out)
        return false;
    std::vector<unsigned char> row(size_t(w) * 4);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
    {
        const Rgba c = y < h / 2 ? top : bottom;
        for (int x = 0; x < w; ++x)
        {
            row[size_t(x) * 4] = c.r;
            row[size_t(x) * 4 + 1] = c.g;
            row[size_t(x) * 4 + 2] = c.b;
            row[size_t(x) * 4 + 3] = c.a;
        }
        ok = out->write(y, row.data());
    }
    return out->close() && ok;
}

} // namespace tivrotest

#endif
