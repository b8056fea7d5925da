/*
 * Stops the build when pointers or the signed typedefs have other widths.
 */
#include "SYS_Types.h"

static_assert(sizeof(void *) == 8, "the utility library is built 64-bit");
static_assert(sizeof(int64) == 8 && sizeof(int32) == 4 && sizeof(int16) == 2, "fixed widths");
