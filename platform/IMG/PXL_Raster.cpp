/*
 * Manages the pixel memory behind 8-bit RGBA rasters. Sizing goes through reserveBytes, which
 * gives the old block to keepMemory and asks takeMemory for one of the new size; that looks in a
 * process-wide list of kept blocks before it allocates. The list is shared by the rasters of all
 * threads and is touched under keptLock. A block travels with its byte count, which decides both
 * whether it can be reused and how it is freed.
 */
#include "PXL_Raster.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Pixel memory waiting for a raster of its size: at most theKeptCount
// blocks and theKeptBytes bytes.
const size_t theKeptCount = 6;
const size_t theKeptBytes = size_t(256) << 20;
// Pixel memory of at least theMappedBytes is mapped on its own.
const size_t theMappedBytes = size_t(1) << 20;

struct KeptMemory
{
    uint8 *memory;
    size_t bytes;
};

// The lock and the list are made with new and not deleted, so a static raster destroyed at process
// exit can still hand its memory back.
std::mutex &
keptLock()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

// Callers hold keptLock for as long as they use the reference.
std::vector<KeptMemory> &
kept()
{
    static std::vector<KeptMemory> *k = new std::vector<KeptMemory>;
    return *k;
}
} // namespace

// Searches from the newest block back and accepts an exact size match. A reused block still holds
// its former pixels. The lock is dropped before allocate, so a slow mapping does not hold up other
// threads.
uint8 *
PXL_Raster::takeMemory(size_t bytes)
{
    {
        std::lock_guard<std::mutex> g(keptLock());
        std::vector<KeptMemory> &k = kept();
        for (size_t i = k.size(); i-- > 0;)
            if (k[i].bytes == bytes)
            {
                uint8 *m = k[i].memory;
                k.erase(k.begin() + std::ptrdiff_t(i));
                return m;
            }
    }
    return allocate(bytes);
}

uint8 *
PXL_Raster::allocate(size_t bytes)
{
    // A frame's worth is mapped with its pages made at once: one call
    // instead of a fault for every page as the decode first writes it.
    if (bytes >= theMappedBytes)
    {
        void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<uint8 *>(p);
    }
    return static_cast<uint8 *>(std::malloc(bytes));
}

// bytes must be the count given to allocate: it alone tells mapped memory from malloc memory.
void
PXL_Raster::deallocate(uint8 *memory, size_t bytes)
{
    if (bytes >= theMappedBytes)
        ::munmap(memory, bytes);
    else
        std::free(memory);
}

// Takes ownership of memory, which is either listed or freed on return. With six blocks listed, a
// seventh pushes out the oldest; a block above theKeptBytes is freed at once and leaves the list
// as it was.
void
PXL_Raster::keepMemory(uint8 *memory, size_t bytes)
{
    if (!memory)
        return;
    if (bytes <= theKeptBytes)
    {
        std::lock_guard<std::mutex> g(keptLock());
        std::vector<KeptMemory> &k = kept();
        // The total counts the incoming block too, so the limit holds after it is added.
        size_t total = bytes;
        for (const KeptMemory &m : k)
            total += m.bytes;
        // The oldest go first.
        while (!k.empty() && (k.size() >= theKeptCount || total > theKeptBytes))
        {
            total -= k.front().bytes;
            deallocate(k.front().memory, k.front().bytes);
            k.erase(k.begin());
        }
        if (total <= theKeptBytes)
        {
            k.push_back(KeptMemory{memory, bytes});
            return;
        }
    }
    deallocate(memory, bytes);
}

void
PXL_Raster::release()
{
    keepMemory(myPixels, myCapacity);
    myPixels = nullptr;
    mySize = myCapacity = 0;
}

// Does not preserve pixels: the old block is released before the new one is taken. When allocation
// fails the pointer is null and both sizes are 0, which callers test through mySize.
void
PXL_Raster::reserveBytes(size_t bytes)
{
    if (bytes != myCapacity)
    {
        release();
        if (bytes > 0)
        {
            myPixels = takeMemory(bytes);
            myCapacity = myPixels ? bytes : 0;
        }
    }
    mySize = myCapacity;
}

PXL_Raster::PXL_Raster(const PXL_Raster &other)
    : myXres(other.myXres), myYres(other.myYres), myIncomplete(other.myIncomplete)
{
    reserveBytes(other.mySize);
    if (mySize)
        std::memcpy(myPixels, other.myPixels, mySize);
    std::copy(other.myWindow, other.myWindow + 4, myWindow);
}

PXL_Raster &
PXL_Raster::operator=(const PXL_Raster &other)
{
    if (this == &other)
        return *this;
    reserveBytes(other.mySize);
    if (mySize)
        std::memcpy(myPixels, other.myPixels, mySize);
    // Without memory the resolution drops to 0 by 0, so it does not promise pixels that are not
    // there.
    const bool failed = other.mySize > 0 && mySize == 0;
    myXres = failed ? 0 : other.myXres;
    myYres = failed ? 0 : other.myYres;
    myIncomplete = other.myIncomplete;
    std::copy(other.myWindow, other.myWindow + 4, myWindow);
    return *this;
}

PXL_Raster::PXL_Raster(PXL_Raster &&other) noexcept
    : myPixels(other.myPixels), mySize(other.mySize), myCapacity(other.myCapacity), myXres(other.myXres),
      myYres(other.myYres), myIncomplete(other.myIncomplete)
{
    std::copy(other.myWindow, other.myWindow + 4, myWindow);
    // The source gives up its pointer, so its destructor does not hand back memory that now
    // belongs here.
    other.myPixels = nullptr;
    other.mySize = other.myCapacity = 0;
    other.myXres = other.myYres = 0;
}

PXL_Raster &
PXL_Raster::operator=(PXL_Raster &&other) noexcept
{
    if (this == &other)
        return *this;
    release();
    // After release this side holds null and 0, so the swaps leave the source empty.
    std::swap(myPixels, other.myPixels);
    std::swap(mySize, other.mySize);
    std::swap(myCapacity, other.myCapacity);
    myXres = other.myXres;
    myYres = other.myYres;
    myIncomplete = other.myIncomplete;
    std::copy(other.myWindow, other.myWindow + 4, myWindow);
    other.myXres = other.myYres = 0;
    return *this;
}

PXL_Raster::~PXL_Raster()
{
    release();
}

void
PXL_Raster::initForOverwrite(int xres, int yres)
{
    const int x = xres > 0 ? xres : 0, y = yres > 0 ? yres : 0;
    // Widened to size_t before multiplying; 1920 by 1080 gives 8294400 bytes, enough to be mapped.
    const size_t bytes = size_t(x) * size_t(y) * 4;
    reserveBytes(bytes);
    // Without the memory the raster is empty.
    const bool failed = bytes > 0 && mySize == 0;
    myXres = failed ? 0 : x;
    myYres = failed ? 0 : y;
    myIncomplete = 0;
    myWindow[0] = myWindow[1] = 0;
    // A right edge below the left one marks the window as unset, and getDataWindow then reports
    // the whole raster.
    myWindow[2] = myWindow[3] = -1;
}

void
PXL_Raster::init(int xres, int yres)
{
    initForOverwrite(xres, yres);
    // Needed even though mapped pages start at 0, since the block may be a reused one.
    if (mySize)
        std::memset(myPixels, 0, mySize);
}

void
PXL_Raster::clear(uint8 r, uint8 g, uint8 b, uint8 a)
{
    for (size_t i = 0; i < mySize; i += 4)
    {
        myPixels[i] = r;
        myPixels[i + 1] = g;
        myPixels[i + 2] = b;
        myPixels[i + 3] = a;
    }
}
