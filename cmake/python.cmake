# Running Python against libtwostar from the build tree: the package staged
# with the library beside it, and, in a sanitized build, the sanitizer
# runtimes preloaded, as the interpreter itself is not instrumented.
# Included by each directory that runs Python: what it finds is directory-scoped.

# The system's interpreter, where the distribution installs numpy, pip and
# setuptools (tools/deps) and which the tool's tests use too, rather than one a
# version manager puts first on PATH; -DPython3_EXECUTABLE=... or an active
# virtual environment chooses another.
if(NOT Python3_EXECUTABLE AND NOT DEFINED ENV{VIRTUAL_ENV} AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  find_program(TWOSTAR_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(TWOSTAR_SYSTEM_PYTHON)
    set(Python3_EXECUTABLE ${TWOSTAR_SYSTEM_PYTHON})
  endif()
endif()
find_package(Python3 COMPONENTS Interpreter)
set(TWOSTAR_PYTHON_PATH ${PROJECT_BINARY_DIR}/python)  # holds the staged package twostar/

# Where cmake --install puts the package: by default where the interpreter's
# own packages go under a prefix, which for ~/.local is the user's site-packages.
set(default_install_dir "")
if(Python3_Interpreter_FOUND)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} -c
      "import os, sysconfig; print(os.path.normpath(sysconfig.get_path('purelib', 'nt' if os.name == 'nt' else 'posix_prefix', {'base': '.', 'platbase': '.'})).replace(os.sep, '/'))"
    OUTPUT_VARIABLE default_install_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(TWOSTAR_PYTHON_INSTALL_DIR "${default_install_dir}" CACHE STRING
    "Where cmake --install puts the Python package twostar/, relative to the prefix unless absolute; empty: not installed")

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

# What an interpreter that loads the library needs: no bytecode written into
# the sources and, in a sanitized build, the runtimes preloaded. The
# interpreter's own allocations at exit are not leaks of ours.
set(TWOSTAR_PYTHON_ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
if(TWOSTAR_SANITIZER_RUNTIMES)
  string(REPLACE ";" ":" preload "${TWOSTAR_SANITIZER_RUNTIMES}")
  list(APPEND TWOSTAR_PYTHON_ENVIRONMENT LD_PRELOAD=${preload} ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()

# Runs a Python test or example with the staged package importable.
function(twostar_add_python_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PYTHONPATH=${TWOSTAR_PYTHON_PATH};${TWOSTAR_PYTHON_ENVIRONMENT}")
endfunction()
