#include "bv_KDOP.h"

namespace
{
const UT_Vector3 theDirs[13] = {
    UT_Vector3(1, 0, 0),  UT_Vector3(0, 1, 0),   UT_Vector3(0, 0, 1),
    // Corner diagonals (14-DOP).
    UT_Vector3(1, 1, 1),  UT_Vector3(1, 1, -1),  UT_Vector3(1, -1, 1), UT_Vector3(-1, 1, 1),
    // Edge diagonals (18-DOP).
    UT_Vector3(1, 1, 0),  UT_Vector3(1, 0, 1),   UT_Vector3(0, 1, 1),
    UT_Vector3(1, -1, 0), UT_Vector3(1, 0, -1),  UT_Vector3(0, 1, -1)};
const UT_Vector3 theDirs18[9] = {theDirs[0], theDirs[1],  theDirs[2],  theDirs[7], theDirs[8],
                                 theDirs[9], theDirs[10], theDirs[11], theDirs[12]};
} // namespace

const UT_Vector3 *bvKDOPDirections(int k)
{
    // 6 and 14 take the first 3 and 7 directions, 26 all 13.
    return k == 18 ? theDirs18 : theDirs;
}
