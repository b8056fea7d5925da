// Command lines through the viewer's command manager: every viewer
// command, "source" and the manager's own parsing (quotes, option letters
// and their values), on a viewer that shows one ten-frame sequence.  Each
// line of the input is one command.  "/" becomes "_", so that names stay
// in the working directory (commands only read files there), and HOME is
// an empty directory of the target's own.

#include "CMD_Manager.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Commands.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "../programs/tivro/test/TivroFrameSource.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace
{

TIVRO_ViewerManager *theViewer = nullptr;

void
setUp()
{
    char dir[] = "/tmp/fuzz-tivro-XXXXXX";
    if (!::mkdtemp(dir))
        ::abort();
    ::setenv("HOME", dir, 1);
    TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
    theViewer = new TIVRO_ViewerManager;
    theViewer->IMGUI_ViewerManager::addSource(
        std::make_shared<tivrotest::FrameSource>(1, 10, "shot", "shot.*.pic"));
    theViewer->updateFrameRange(1);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!theViewer)
        setUp();
    // Every run starts from the same playback values.
    theFrameRate = 24.0f;
    theViewer->frameRangeChanged(1, 10);
    theViewer->gotoTime(0);
    std::string text(reinterpret_cast<const char *>(data), size);
    for (char &c : text)
        if (c == '/' || c == '\0')
            c = '_';
    CMD_Manager *commands = TIVRO_Commands::getCommandManager();
    std::istringstream in(text);
    std::string line;
    for (int n = 0; n < 64 && std::getline(in, line); ++n)
    {
        std::ostringstream out, err;
        commands->execute(line.c_str(), false, &out, &err);
    }
    return 0;
}
