/*
 * Maps a dialog script's type token to a parameter type and keeps both, because several tokens
 * share one type: "color" and "color4" both give PRM_RGB_J.
 */
#include "DS_ParmInfo.h"

#include <cstring>

DS_ParmInfo::DS_ParmInfo(const char *name)
    : myName(name ? name : ""), myToken("float"), myType(PRM_FLT_J)
{
}

bool
DS_ParmInfo::setTypebyToken(const char *token)
{
    static const struct
    {
        const char *token;
        PRM_Type type;
    } theTypes[] = {
        {"float", PRM_FLT_J},       {"integer", PRM_INT_J},
        {"string", PRM_STRING},     {"toggle", PRM_TOGGLE_J},
        {"color", PRM_RGB_J},       {"color4", PRM_RGB_J},
        {"direction", PRM_DIRECTION_J},
        {"vector", PRM_XYZ_J},      {"vector4", PRM_FLT_J},
        {"uv", PRM_XY_J},           {"uvw", PRM_XYZ_J},
        {"angle", PRM_ANGLE_J},     {"button", PRM_ORD},
        {"file", PRM_STRING},       {"image", PRM_STRING},
        {"geometry", PRM_STRING},   {"oppath", PRM_STRING},
        {"oplist", PRM_STRING},     {"embed", PRM_STRING},
        {"none", PRM_FLT_J},
    };
    for (const auto &t : theTypes)
        if (token && !strcmp(token, t.token))
        {
            myToken = t.token;
            // Replaces the whole type, including flags from addTypeFlags(), so flags have to be
            // added after the token is set.
            myType = t.type;
            return true;
        }
    // An unknown or null token resets an earlier type to float as well.
    myToken = "float";
    myType = PRM_FLT_J;
    return false;
}
