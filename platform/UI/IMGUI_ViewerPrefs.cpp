/*
 * Keeps the viewer settings as process-wide statics. Most setters just store, but both memory
 * setters end in applyLimit, which passes the combined result to the shared image cache.
 */
#include "IMGUI_ViewerPrefs.h"

#include "IMGUI_ViewerManager.h"

std::string IMGUI_ViewerPrefs::theBackgroundFile;
float IMGUI_ViewerPrefs::theDefGamma = 1.0f;
bool IMGUI_ViewerPrefs::theHardwareLUT = false;
bool IMGUI_ViewerPrefs::theHardwareAccel = false;
bool IMGUI_ViewerPrefs::theRenderOver = false;

namespace
{
std::string theDisplayLUT;
std::string theInspectLUT;
// These defaults are not pushed to the cache, which starts with the same limit of its own: 1024 *
// 1024 Kb is 1 << 30 bytes.
bool theLimitMem = true;
// 1 Gb unless set.
long long theMemSizeKb = 1024 * 1024;
int theFragmentShaders = 1;
} // namespace

void IMGUI_ViewerPrefs::setDisplayLUT(const char *file) { theDisplayLUT = file ? file : ""; }
const std::string &IMGUI_ViewerPrefs::getDisplayLUT() { return theDisplayLUT; }
void IMGUI_ViewerPrefs::setInspectLUT(const char *file) { theInspectLUT = file ? file : ""; }
const std::string &IMGUI_ViewerPrefs::getInspectLUT() { return theInspectLUT; }
bool IMGUI_ViewerPrefs::getLimitMem() { return theLimitMem; }
long long IMGUI_ViewerPrefs::getMemSize() { return theMemSizeKb; }
void IMGUI_ViewerPrefs::setFragmentShaders(int on) { theFragmentShaders = on; }
int IMGUI_ViewerPrefs::getFragmentShaders() { return theFragmentShaders; }

void
IMGUI_ViewerPrefs::setLimitMem(bool on)
{
    theLimitMem = on;
    applyLimit();
}

void
IMGUI_ViewerPrefs::setMemSize(long long kb)
{
    // Zero or a negative size keeps the previous one.
    if (kb > 0)
        theMemSizeKb = kb;
    applyLimit();
}

void
IMGUI_ViewerPrefs::applyLimit()
{
    // Widened before multiplying, so 524288 Kb gives 536870912 bytes; 0 stands for no limit.
    IMGUI_ViewerManager::theImageCache.setLimit(theLimitMem ? size_t(theMemSizeKb) * 1024 : 0);
}
