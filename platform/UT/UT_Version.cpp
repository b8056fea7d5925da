#include "UT_Version.h"

const char *
UTgetFullVersion()
{
    // Kept in step with the project's version.
    return "9.0.653";
}
