# Precompiled headers for the largest libraries: the headers nearly every
# one of their sources includes, parsed once per library instead of once
# per source.  ccache caches the sources compiled with them (see the
# launcher in CMakeLists.txt).
set(_corvane_std_pch <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <memory> <string> <vector>)
if(TARGET CorvaneSIM)
  target_precompile_headers(CorvaneSIM PRIVATE ${_corvane_std_pch} <SIM_DopDescription.h>
    <GU_Detail.h> <PRM_Shared.h> <SIM_Object.h> <PRM_Template.h> <GEO_Point.h>)
endif()
target_precompile_headers(CorvanePlatformGEO PRIVATE ${_corvane_std_pch} <GU_Detail.h> <GEO_Point.h>)
# (CorvaneUT's sources are small and include little: a header of its own
# made its build slower, so it has none.)
