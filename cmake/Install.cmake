# cmake --install build --prefix DIR: the programs in DIR/bin, the shared
# libraries in DIR/lib, the image plug-ins in DIR/lib/corvane/dso/fb and
# the message files in DIR/share/corvane/error, where the installed
# programs look for them (UT_InstallData.h).  The viewer installs itself
# (programs/tivro) with its data beside it in DIR/bin/corvane.
set(_corvane_programs chanconv igesout ostik zcc declds zcrypt thumbgen spy portcmd trackrelay
    popdialog simhost contactsheet hostport imgtool)
foreach(_t ${_corvane_programs})
  if(TARGET ${_t})
    install(TARGETS ${_t} RUNTIME DESTINATION bin)
  endif()
endforeach()
# ostik loads its image writer from beside itself.
if(TARGET ostik_imageio)
  install(TARGETS ostik_imageio LIBRARY DESTINATION bin)
endif()
foreach(_t CorvaneSIM CorvaneXPCOM CorvaneConnection defurl)
  if(TARGET ${_t})
    install(TARGETS ${_t} LIBRARY DESTINATION lib)
  endif()
endforeach()
if(TARGET IMG_EXRio)
  install(TARGETS IMG_EXRio LIBRARY DESTINATION lib/corvane/dso/fb)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/utility/services/data/error/
        DESTINATION share/corvane/error)
install(FILES ${PROJECT_SOURCE_DIR}/programs/zcc/data/error/ZCC DESTINATION share/corvane/error)
