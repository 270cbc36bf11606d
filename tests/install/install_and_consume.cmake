# Installs the build tree into a fresh prefix, moves the prefix (the package
# must be relocatable), then builds and runs the consumer against it through
# find_package and through pkg-config, and runs the installed tool from there.
#
# Expects BUILD_DIR, CONFIG, WORK_DIR, CONSUMER_DIR, GENERATOR, VERSION,
# PKG_CONFIG, C_COMPILER, CXX_COMPILER, C_FLAGS, CXX_FLAGS, LINKER_FLAGS;
# TOOL and MAN_PAGE (1 when the build has them) and LSAN_SUPPRESSIONS.
set(CMAKE_EXECUTE_PROCESS_COMMAND_ERROR_IS_FATAL ANY)

function(run)
  execute_process(COMMAND ${ARGV})
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(staged ${WORK_DIR}/staged)
set(prefix ${WORK_DIR}/moved)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${staged})
file(RENAME ${staged} ${prefix})

# Through the CMake config package.
set(consumer_build ${WORK_DIR}/consumer-cmake)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_C_FLAGS=${C_FLAGS} -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}
    -DTWOSTAR_EXPECTED_VERSION=${VERSION})
run(${CMAKE_COMMAND} --build ${consumer_build} --config ${CONFIG})
foreach(program consumer_c consumer_cpp)
  run(${consumer_build}/${program})
endforeach()

# Through pkg-config, seeing only this prefix.
file(GLOB_RECURSE pc_file ${prefix}/*/twostar.pc)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
set(ENV{PKG_CONFIG_PATH} "")
run(${PKG_CONFIG} --exact-version=${VERSION} twostar)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs twostar OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir twostar OUTPUT_VARIABLE pc_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
foreach(lang C CXX)
  separate_arguments(flags UNIX_COMMAND "${${lang}_FLAGS} ${LINKER_FLAGS}")
  set(program ${WORK_DIR}/consumer-pkg-config-${lang})
  set(source ${CONSUMER_DIR}/consumer.c)
  if(lang STREQUAL CXX)
    set(source ${CONSUMER_DIR}/consumer.cpp)
  endif()
  run(${${lang}_COMPILER} ${flags} ${source} ${pc_flags} -Wl,-rpath,${pc_libdir} -o ${program})
  run(${program})
endforeach()

# The installed tool, found by nothing but its place in the prefix: no
# LD_LIBRARY_PATH, the library through its run path.
if(TOOL)
  unset(ENV{LD_LIBRARY_PATH})
  set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPPRESSIONS}:print_suppressions=0")
  set(tool ${prefix}/bin/twostar)
  execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE version_text OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT version_text STREQUAL "twostar ${VERSION}")
    message(FATAL_ERROR "the installed tool says \"${version_text}\", not \"twostar ${VERSION}\"")
  endif()
  set(demo_dir ${WORK_DIR}/demo)
  run(${tool} demo --output-dir ${demo_dir} OUTPUT_QUIET)
  foreach(name demo.json demo.geojson demo.kml demo.png)
    if(NOT EXISTS ${demo_dir}/${name})
      message(FATAL_ERROR "the installed tool's demo wrote no ${name}")
    endif()
  endforeach()
endif()
if(MAN_PAGE AND NOT EXISTS ${prefix}/share/man/man1/twostar.1)
  message(FATAL_ERROR "no man page at share/man/man1/twostar.1")
endif()
