# Running Python against libtwostar from the build tree: the package staged
# with the library beside it, and, in a sanitized build, the sanitizer
# runtimes preloaded, as the interpreter itself is not instrumented.
# Included by each directory that runs Python: what it finds is directory-scoped.

find_package(Python3 COMPONENTS Interpreter)
set(TWOSTAR_PYTHON_PATH ${PROJECT_BINARY_DIR}/python)  # holds the staged package twostar/

set(TWOSTAR_SANITIZER_RUNTIMES)
if(CMAKE_C_FLAGS MATCHES "-fsanitize=([a-z,]+)")
  string(REPLACE "," ";" sanitizers ${CMAKE_MATCH_1})
  foreach(sanitizer IN LISTS sanitizers)
    set(runtime "")
    if(sanitizer STREQUAL "address")
      set(runtime libasan.so)
    elseif(sanitizer STREQUAL "undefined")
      set(runtime libubsan.so)
    elseif(sanitizer STREQUAL "thread")
      set(runtime libtsan.so)
    endif()
    if(runtime)
      execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      list(APPEND TWOSTAR_SANITIZER_RUNTIMES ${path})
    endif()
  endforeach()
endif()

# Runs a Python test or example with the staged package importable and no
# bytecode written into the sources. The interpreter's own allocations at exit
# are not leaks of ours.
function(twostar_add_python_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set(environment PYTHONPATH=${TWOSTAR_PYTHON_PATH} PYTHONDONTWRITEBYTECODE=1)
  if(TWOSTAR_SANITIZER_RUNTIMES)
    string(REPLACE ";" ":" preload "${TWOSTAR_SANITIZER_RUNTIMES}")
    list(APPEND environment LD_PRELOAD=${preload} ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
