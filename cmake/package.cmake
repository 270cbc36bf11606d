# The release archive of a Windows build (cmake --build --preset windows
# --target package): the DLL, its import library and a .def of its exports
# (from which MSVC's lib.exe makes its own import library), the header, the
# CMake and pkg-config files, and the C example as source and as a program.
if(NOT WIN32)
  return()
endif()

install(FILES ${TWOSTAR_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/c_host.c
  ${PROJECT_SOURCE_DIR}/examples/geostationary_scenario.c
  ${PROJECT_SOURCE_DIR}/examples/geostationary_scenario.h
  DESTINATION examples)
# Beside the DLL, where Windows looks for it first.
install(TARGETS twostar_example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME twostar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME twostar-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Without the debugging sections: a tenth of the size.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
