# Installs the build tree into a fresh prefix, moves the prefix (the package
# must be relocatable), then builds and runs the consumer against it through
# find_package and through pkg-config.
#
# Expects BUILD_DIR, CONFIG, WORK_DIR, CONSUMER_DIR, GENERATOR, VERSION,
# PKG_CONFIG, C_COMPILER, CXX_COMPILER, C_FLAGS, CXX_FLAGS, LINKER_FLAGS.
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
