// CORVANE_* setting values of arbitrary bytes through UT_EnvControl.  The
// first byte picks a setting (an integer or toggle, a float or a string),
// the rest is its value.  A value read back must be stable: writing the
// value read gives it again (integers and floats land in their range once),
// strings read the value with backslashes turned to '/', and the Abekas
// password never reads back in its display form.

#include "UT_EnvControl.h"
#include "UT_Environment.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void
setVar(const char *name, const std::string &value)
{
    CorvaneSetenv(name, value.c_str());
    UT_EnvControl::varChanged(name);
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string value((const char *)data + 1, size - 1);
    value = value.substr(0, value.find('\0'));
    const int kinds = ENV_MAX_INT_CONTROLS + ENV_MAX_FLT_CONTROLS + ENV_MAX_STR_CONTROLS;
    const int pick = int(data[0]) * kinds / 256;
    if (pick < ENV_MAX_INT_CONTROLS)
    {
        const UT_IntControl slot = UT_IntControl(pick);
        const char *name = UT_EnvControl::getIntVar(slot);
        if (!name)
            return 0;
        setVar(name, value);
        const int got = UT_EnvControl::getInt(slot);
        setVar(name, std::to_string(got));
        if (UT_EnvControl::getInt(slot) != got)
            std::abort();
        CorvaneUnsetenv(name);
        UT_EnvControl::varChanged(name);
    }
    else if (pick < ENV_MAX_INT_CONTROLS + ENV_MAX_FLT_CONTROLS)
    {
        const UT_FltControl slot = UT_FltControl(pick - ENV_MAX_INT_CONTROLS);
        const char *name = UT_EnvControl::getFloatVar(slot);
        if (!name)
            return 0;
        setVar(name, value);
        const fpreal32 got = UT_EnvControl::getFloat(slot);
        if (!std::isfinite(got))
            std::abort();
        char text[64];
        std::snprintf(text, sizeof(text), "%.9g", double(got));
        setVar(name, text);
        if (UT_EnvControl::getFloat(slot) != got)
            std::abort();
        CorvaneUnsetenv(name);
        UT_EnvControl::varChanged(name);
    }
    else
    {
        const UT_StrControl slot =
            UT_StrControl(pick - ENV_MAX_INT_CONTROLS - ENV_MAX_FLT_CONTROLS);
        const char *name = UT_EnvControl::getStringVar(slot);
        if (!name || std::strcmp(name, "HOME") == 0 || std::strcmp(name, "USER") == 0 ||
            std::strncmp(name, "CORVANE_", 8) != 0)
            return 0;
        setVar(name, value);
        std::string expected = value;
        for (char &c : expected)
            if (c == '\\')
                c = '/';
        const char *got = UT_EnvControl::getString(slot);
        if (!value.empty() && (!got || expected != got))
            std::abort();
        const char *shown = UT_EnvControl::getDisplayString(slot);
        if (slot == ENV_CORVANE_ABEKAS_LOGPASSWD && !value.empty() && shown &&
            value != "********" && value == shown)
            std::abort();
        CorvaneUnsetenv(name);
        UT_EnvControl::varChanged(name);
    }
    return 0;
}
