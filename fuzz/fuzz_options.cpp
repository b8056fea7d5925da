// Option sets loaded from arbitrary bytes.  Byte 0 picks the form: its low
// two bits put the binary magic (1) or the word "options " (2) in front of
// the rest, or neither (0, 3); bit 2 picks the stream's read mode.  A set
// that loads is saved in both forms and reloaded: each copy must save to
// the same binary bytes.  It is also loaded again over a copy of itself,
// whole and cut where the last byte says.

#include "UT_IStream.h"
#include "UT_Options.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_options: %s\n", what);
        std::abort();
    }
}

std::string
saved(const UT_Options &opts, const char *name, bool binary)
{
    std::ostringstream os;
    check(opts.save(name, os, binary), "save failed");
    return os.str();
}

// Loads text into a fresh set under the given name.
void
reload(UT_Options &opts, const std::string &text, const char *name, UT_ISTREAM_READTYPE mode)
{
    UT_IStream is(text.data(), (int64)text.size(), mode);
    check(opts.load(name, is), "reload failed");
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int config = data[0];
    std::string input;
    if ((config & 3) == 1)
        input.assign("\x89OPT", 4);
    else if ((config & 3) == 2)
        input.assign("options ");
    input.append((const char *)data + 1, size - 1);
    const UT_ISTREAM_READTYPE mode = (config & 4) ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII;

    // A failed load must leave the set as it was.
    UT_Options opts;
    opts.setOptionI("sentinel", 7);
    {
        UT_IStream is(input.data(), (int64)input.size(), mode);
        if (!opts.load(nullptr, is))
        {
            check(opts.getNumOptions() == 1 && opts.getOptionI("sentinel") == 7,
                  "failed load changed the set");
            return 0;
        }
    }

    const std::string binary = saved(opts, "fuzz", true);
    const std::string text = saved(opts, "fuzz", false);

    UT_Options fromBinary, fromText;
    reload(fromBinary, binary, "fuzz", mode);
    reload(fromText, text, "fuzz", mode);
    check(fromBinary.getNumOptions() == opts.getNumOptions() &&
              fromText.getNumOptions() == opts.getNumOptions(),
          "round trip changed the option count");
    check(saved(fromBinary, "fuzz", true) == binary, "binary round trip differs");
    check(saved(fromText, "fuzz", true) == binary, "text round trip differs");

    // Over a set of the same names the values are set in place: the same
    // set comes out, and a cut of the saved bytes fails and leaves it.
    UT_Options again(opts);
    reload(again, input, nullptr, mode);
    check(saved(again, "fuzz", true) == binary, "load over the same names differs");
    const size_t cut = (size_t)data[size - 1] % binary.size();
    {
        UT_IStream part(binary.data(), (int64)cut, mode);
        check(!again.load("fuzz", part), "a cut set loaded");
        check(saved(again, "fuzz", true) == binary, "a failed load over the same names changed the set");
    }

    // Another name must be refused, leaving the set alone.
    UT_IStream is(binary.data(), (int64)binary.size(), mode);
    check(!fromBinary.load("other", is), "load accepted the wrong name");
    check(saved(fromBinary, "fuzz", true) == binary, "refused load changed the set");
    return 0;
}
