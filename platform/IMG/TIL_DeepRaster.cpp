/*
 * Stores the planes of an image as separate byte arrays and converts their values between formats.
 * The layout comes first (setResolution, addPlane), then allocate sizes the arrays, and tiles are
 * written into them. Methods that touch pixels compare a plane's array size with the size its
 * layout asks for and leave the plane alone when they differ, as before allocate or while the
 * pixels are on disk. writeToDisk and readFromDisk move the arrays out to a temporary file and
 * back, with myDiskFile marking which state holds.
 */
#include "TIL_DeepRaster.h"

#include "PXL_Raster.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
uint8
to8(float v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return uint8(v * 255.0f + 0.5f);
}

// One component at p (host order) as a fraction of its range.
float
componentValue(const uint8 *p, int format)
{
    switch (format)
    {
    case 0: return p[0] / 255.0f;
    case 1: { uint16 v; std::memcpy(&v, p, 2); return v / 65535.0f; }
    case 2: { uint32 v; std::memcpy(&v, p, 4); return float(double(v) / 4294967295.0); }
    case 3: { float v; std::memcpy(&v, p, 4); return v; }
    case 4: { uint16 v; std::memcpy(&v, p, 2); return TIL_DeepRaster::halfToFloat(v); }
    default: return 0;
    }
}

// The integer formats store the value clamped to 0..1, with NaN becoming 0; the float formats
// store v unclamped.
void
storeValue(uint8 *p, int format, float v)
{
    const float c = std::min(1.0f, std::max(0.0f, v));
    switch (format)
    {
    case 0: p[0] = uint8(c * 255.0f + 0.5f); break;
    case 1: { const uint16 x = uint16(c * 65535.0f + 0.5f); std::memcpy(p, &x, 2); break; }
    // Done in double because a float cannot hold 4294967295: it would round up to 2^32 and
    // overflow the cast at full white.
    case 2: { const uint32 x = uint32(double(c) * 4294967295.0 + 0.5); std::memcpy(p, &x, 4); break; }
    case 3: std::memcpy(p, &v, 4); break;
    case 4: { const uint16 x = TIL_DeepRaster::floatToHalf(v); std::memcpy(p, &x, 2); break; }
    default: break;
    }
}
} // namespace

TIL_DeepRaster::~TIL_DeepRaster()
{
    if (!myDiskFile.empty())
        ::unlink(myDiskFile.c_str());
}

int
TIL_DeepRaster::bytesPerComponent(int format)
{
    switch (format)
    {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 4;
    case 4: return 2;
    default: return 0;
    }
}

// Exponent 0 means a subnormal, man * 2^-24, and 31 means infinity or NaN. Otherwise the implicit
// leading bit is added as 1024: 0x3c00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
float
TIL_DeepRaster::halfToFloat(uint16 h)
{
    const int sign = (h >> 15) & 1;
    const int exp = (h >> 10) & 0x1f;
    const int man = h & 0x3ff;
    float v;
    if (exp == 0)
        v = std::ldexp(float(man), -24);
    else if (exp == 31)
        v = man ? NAN : INFINITY;
    else
        v = std::ldexp(float(man + 1024), exp - 25);
    return sign ? -v : v;
}

// Rounds to the nearest 16-bit value, ties away from zero. For 1.0, frexp gives e = 1, so the
// biased exponent is 15 and the mantissa 1024 - 1024 = 0, which makes 0x3c00.
uint16
TIL_DeepRaster::floatToHalf(float f)
{
    uint16 sign = std::signbit(f) ? 0x8000 : 0;
    if (std::isnan(f))
        return 0x7e00;
    f = std::fabs(f);
    // 65520 lies halfway between the largest finite value, 65504, and 65536, so from here on the
    // result is infinity.
    if (f >= 65520.0f)
        return sign | 0x7c00;
    // Less than half the smallest subnormal rounds to a signed zero.
    if (f < std::ldexp(1.0f, -24) / 2)
        return sign;
    int e;
    std::frexp(f, &e); // f = m * 2^e, m in [0.5, 1)
    int exp = e - 1 + 15;
    // Subnormals count units of 2^-24. Rounding up to 1024 gives 0x0400, which is already the
    // smallest normal value, so no carry is needed.
    if (exp <= 0)
        return sign | uint16(std::lround(std::ldexp(f, 24)));
    const long man = std::lround(std::ldexp(f, 11 - e)) - 1024;
    // Rounding can carry into the exponent: 1.9999 scales to 2047.9, rounds to 2048 and leaves
    // 1024, so the result is 0x4000, or 2.0. The infinity test above keeps the raised exponent
    // below 31.
    if (man >= 1024)
        return sign | uint16((exp + 1) << 10);
    return sign | uint16(exp << 10) | uint16(man);
}

// Changes the layout but not the pixel arrays, so allocate has to follow before pixels are used.
void
TIL_DeepRaster::setResolution(int xres, int yres)
{
    myXres = std::max(0, xres);
    myYres = std::max(0, yres);
}

void
TIL_DeepRaster::addPlane(const Plane &plane)
{
    myPlanes.push_back(plane);
}

int
TIL_DeepRaster::findPlane(const std::string &name) const
{
    for (size_t i = 0; i < myPlanes.size(); ++i)
        if (myPlanes[i].name == name)
            return int(i);
    return -1;
}

int64
TIL_DeepRaster::getPixelBytes(int i) const
{
    const Plane &p = myPlanes[size_t(i)];
    return int64(bytesPerComponent(p.format)) * p.vectorSize;
}

// The int64 factor comes first, so the whole product is computed in 64 bits.
int64
TIL_DeepRaster::getPlaneBytes(int i) const
{
    return getPixelBytes(i) * myXres * myYres;
}

int64
TIL_DeepRaster::getTotalBytes() const
{
    int64 sum = 0;
    for (int i = 0; i < getNumPlanes(); ++i)
        sum += getPlaneBytes(i);
    return sum;
}

void
TIL_DeepRaster::allocate()
{
    for (int i = 0; i < getNumPlanes(); ++i)
        myPlanes[size_t(i)].pixels.assign(size_t(getPlaneBytes(i)), 0);
}

// Fills the box itself, after clipping it to the image; a box that misses the image changes
// nothing.
void
TIL_DeepRaster::clearOutside(int plane, int x0, int y0, int x1, int y1, float value)
{
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(myXres - 1, x1);
    y1 = std::min(myYres - 1, y1);
    if (x0 > x1 || y0 > y1)
        return;
    for (int i = 0; i < getNumPlanes(); ++i)
    {
        if (plane >= 0 && plane != i)
            continue;
        Plane &p = myPlanes[size_t(i)];
        const int bpc = bytesPerComponent(p.format);
        const size_t px = size_t(getPixelBytes(i));
        if (bpc == 0 || p.pixels.size() != size_t(getPlaneBytes(i)))
            continue;
        uint8 one[4];
        // The value is encoded once and then copied to each component: 0.5 in a 16-bit plane is
        // stored as 32768.
        storeValue(one, p.format, value);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                uint8 *dst = &p.pixels[(size_t(y) * size_t(myXres) + size_t(x)) * px];
                for (int c = 0; c < p.vectorSize; ++c)
                    std::memcpy(dst + size_t(c * bpc), one, size_t(bpc));
            }
    }
}

// The box is checked before any size is computed from it, and the byte count before any byte is
// read. A 4 by 2 tile of three 16-bit components must bring 4 * 2 * 6 = 48 bytes.
bool
TIL_DeepRaster::writeTile(int plane, int x0, int x1, int y0, int y1, const void *data, size_t bytes)
{
    if (plane < 0 || plane >= getNumPlanes() || x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 ||
        x1 >= myXres || y1 >= myYres)
        return false;
    Plane &p = myPlanes[size_t(plane)];
    const int bpc = bytesPerComponent(p.format);
    const size_t px = size_t(getPixelBytes(plane));
    const size_t w = size_t(x1 - x0 + 1), h = size_t(y1 - y0 + 1);
    if (bpc == 0 || bytes != w * h * px || p.pixels.size() != size_t(getPlaneBytes(plane)))
        return false;
    const uint8 *src = static_cast<const uint8 *>(data);
    for (size_t row = 0; row < h; ++row)
    {
        // Tile rows are packed w pixels apart, plane rows myXres pixels apart.
        uint8 *dst = &p.pixels[((size_t(y0) + row) * size_t(myXres) + size_t(x0)) * px];
        const uint8 *s = src + row * w * px;
        if (bpc == 1)
        {
            std::memcpy(dst, s, w * px);
            continue;
        }
        // Big-endian on the wire: reverse each component's bytes into host order.
        for (size_t k = 0; k < w * px; k += size_t(bpc))
            for (int b = 0; b < bpc; ++b)
                dst[k + size_t(b)] = s[k + size_t(bpc - 1 - b)];
    }
    return true;
}

void
TIL_DeepRaster::setIncomplete(bool on)
{
    for (Plane &p : myPlanes)
        p.incomplete = on;
}

bool
TIL_DeepRaster::isIncomplete() const
{
    for (const Plane &p : myPlanes)
        if (p.incomplete)
            return true;
    return false;
}

// Black and white points, the incomplete flags and the pixels are not compared.
bool
TIL_DeepRaster::matches(const TIL_DeepRaster &other) const
{
    if (myXres != other.myXres || myYres != other.myYres || myPlanes.size() != other.myPlanes.size())
        return false;
    for (size_t i = 0; i < myPlanes.size(); ++i)
    {
        const Plane &a = myPlanes[i], &b = other.myPlanes[i];
        if (a.name != b.name || a.format != b.format || a.vectorSize != b.vectorSize)
            return false;
    }
    return true;
}

// Takes the planes and resolution but keeps this image's own name. The disk file goes first, since
// it holds pixels of the layout being replaced.
void
TIL_DeepRaster::copy(const TIL_DeepRaster &other)
{
    if (this == &other)
        return;
    if (!myDiskFile.empty())
        ::unlink(myDiskFile.c_str());
    myDiskFile.clear();
    myPlanes = other.myPlanes;
    myXres = other.myXres;
    myYres = other.myYres;
}

void
TIL_DeepRaster::dither(int plane)
{
    if (plane < 0 || plane >= getNumPlanes())
        return;
    Plane &p = myPlanes[size_t(plane)];
    const int bpc = bytesPerComponent(p.format);
    const size_t px = size_t(getPixelBytes(plane));
    if (bpc == 0 || p.pixels.size() != size_t(getPlaneBytes(plane)))
        return;
    for (int y = 0; y < myYres; ++y)
        for (int x = (y + 1) % 2; x < myXres; x += 2)
        {
            uint8 *d = &p.pixels[(size_t(y) * size_t(myXres) + size_t(x)) * px];
            for (int c = 0; c < p.vectorSize; ++c)
            {
                uint8 *v = d + size_t(c * bpc);
                storeValue(v, p.format, componentValue(v, p.format) * 0.5f);
            }
        }
}

int64
TIL_DeepRaster::getMemoryBytes() const
{
    int64 sum = 0;
    for (const Plane &p : myPlanes)
        sum += int64(p.pixels.size());
    return sum;
}

// The planes are written back to back with no header, so reading them back relies on the layout.
// Memory is freed once every write and the close have succeeded; until then a failure removes the
// file and leaves the pixels as they were.
bool
TIL_DeepRaster::writeToDisk(const std::string &dir)
{
    if (isOnDisk())
        return true;
    std::string name = dir + "/tivro-image-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // mkstemp makes the file exclusively, mode 0600.
    const int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return false;
    name = buf.data();
    bool ok = true;
    for (const Plane &p : myPlanes)
        for (size_t done = 0; ok && done < p.pixels.size();)
        {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped.
            const ssize_t n = ::write(fd, p.pixels.data() + done, p.pixels.size() - done);
            if (n <= 0)
                ok = false;
            else
                done += size_t(n);
        }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
    {
        ::unlink(name.c_str());
        return false;
    }
    myDiskFile = name;
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    for (Plane &p : myPlanes)
        std::vector<uint8>().swap(p.pixels);
    return true;
}

void
TIL_DeepRaster::dropDiskFile()
{
    if (!myDiskFile.empty())
        ::unlink(myDiskFile.c_str());
    myDiskFile.clear();
}

// Sizes each plane from its layout, so resolution, formats and plane order must be the same as
// when the file was written. The file is removed on failure too, which makes a failed read final.
bool
TIL_DeepRaster::readFromDisk()
{
    if (!isOnDisk())
        return true;
    const int fd = ::open(myDiskFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    for (int i = 0; ok && i < getNumPlanes(); ++i)
    {
        Plane &p = myPlanes[size_t(i)];
        p.pixels.assign(size_t(getPlaneBytes(i)), 0);
        for (size_t done = 0; ok && done < p.pixels.size();)
        {
            const ssize_t n = ::read(fd, p.pixels.data() + done, p.pixels.size() - done);
            // A return of 0 is the end of the file, here too early, and counts as a failure.
            if (n <= 0)
                ok = false;
            else
                done += size_t(n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    ::unlink(myDiskFile.c_str());
    myDiskFile.clear();
    if (!ok)
        for (Plane &p : myPlanes)
            std::vector<uint8>().swap(p.pixels);
    return ok;
}

// init zeroes the output first, so a bad plane index or a plane without its pixels gives a
// transparent black picture of the full size.
void
TIL_DeepRaster::toRGBA(PXL_Raster &out, int plane) const
{
    out.init(myXres, myYres);
    if (plane < 0 || plane >= getNumPlanes())
        return;
    const Plane &p = myPlanes[size_t(plane)];
    const int bpc = bytesPerComponent(p.format);
    const size_t px = size_t(getPixelBytes(plane));
    if (bpc == 0 || p.pixels.size() != size_t(getPlaneBytes(plane)))
        return;
    for (int y = 0; y < myYres; ++y)
        for (int x = 0; x < myXres; ++x)
        {
            const uint8 *s = &p.pixels[(size_t(y) * size_t(myXres) + size_t(x)) * px];
            float c[4] = {0, 0, 0, 1};
            // Bounded by 4 as well, the size of c, whatever vectorSize says.
            for (int k = 0; k < p.vectorSize && k < 4; ++k)
                c[k] = componentValue(s + size_t(k * bpc), p.format);
            uint8 *d = out.getPixel(x, y);
            if (p.vectorSize <= 2)
            {
                d[0] = d[1] = d[2] = to8(c[0]);
                d[3] = p.vectorSize == 2 ? to8(c[1]) : 255;
            }
            else
            {
                d[0] = to8(c[0]);
                d[1] = to8(c[1]);
                d[2] = to8(c[2]);
                d[3] = p.vectorSize == 4 ? to8(c[3]) : 255;
            }
        }
}
