/*
 * Keeps the process-wide list of live images: the constructor appends, the destructor removes, and
 * each access holds the one lock, so images may come and go on different threads.
 */
#include "tivro_RenderedImage.h"

#include <algorithm>
#include <mutex>

namespace
{
std::mutex &
registryLock()
{
    // Allocated on first use and not freed, as is the list below, so an image destroyed during
    // static destruction still finds both.
    static std::mutex *m = new std::mutex;
    return *m;
}

std::vector<tivro_RenderedImage *> &
registry()
{
    static std::vector<tivro_RenderedImage *> *r = new std::vector<tivro_RenderedImage *>;
    return *r;
}
} // namespace

tivro_RenderedImage::tivro_RenderedImage()
{
    std::lock_guard<std::mutex> g(registryLock());
    registry().push_back(this);
}

tivro_RenderedImage::~tivro_RenderedImage()
{
    std::lock_guard<std::mutex> g(registryLock());
    std::vector<tivro_RenderedImage *> &r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<tivro_RenderedImage *>
tivro_RenderedImage::getLiveImages()
{
    // The lock covers only the copying of the list; the images in the result can be destroyed once
    // it is released.
    std::lock_guard<std::mutex> g(registryLock());
    return registry();
}

void
tivro_RenderedImage::removeDiskFiles()
{
    std::lock_guard<std::mutex> g(registryLock());
    for (tivro_RenderedImage *img : registry())
        img->dropDiskFile();
}
