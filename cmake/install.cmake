# Installation: the header, the shared library with its SOVERSION links, a
# relocatable CMake config package (twostar::twostar) and twostar.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TWOSTAR_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/twostar)

install(TARGETS twostar EXPORT twostarTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/twostar.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT twostarTargets
  NAMESPACE twostar::
  FILE twostarTargets.cmake
  DESTINATION ${TWOSTAR_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/twostarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/twostarConfig.cmake
  INSTALL_DESTINATION ${TWOSTAR_CMAKE_INSTALL_DIR})
# Compatibility follows the SOVERSION: a new major version breaks the ABI.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/twostarConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/twostarConfig.cmake ${PROJECT_BINARY_DIR}/twostarConfigVersion.cmake
  DESTINATION ${TWOSTAR_CMAKE_INSTALL_DIR})

# twostar.pc finds the prefix from its own location, so a moved prefix still
# works; an absolute install directory is written as it is.
set(TWOSTAR_PC_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(TWOSTAR_PC_TO_PREFIX /)
cmake_path(RELATIVE_PATH TWOSTAR_PC_TO_PREFIX BASE_DIRECTORY /${TWOSTAR_PC_INSTALL_DIR})
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(TWOSTAR_PC_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(TWOSTAR_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The measurement links FFTW's single precision library.
if(TWOSTAR_MEASURE)
  set(TWOSTAR_PC_REQUIRES_PRIVATE fftw3f)
else()
  set(TWOSTAR_PC_REQUIRES_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/twostar.pc.in ${PROJECT_BINARY_DIR}/twostar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/twostar.pc DESTINATION ${TWOSTAR_PC_INSTALL_DIR})
