# Fails unless the shared library defines exactly the functions its public
# header declares, all of them named TwoStar_* or freeBuff.
# The measurement is declared always but built only with TWOSTAR_MEASURE.
# cmake -DNM=<nm> -DLIBRARY=<libtwostar.so> -DHEADER=<twostar.h> -DMEASURE=<ON|OFF> -P check_exports.cmake
file(READ "${HEADER}" header)
string(REGEX MATCHALL "TWOSTAR_CALL [A-Za-z_][A-Za-z0-9_]*\\(" declared "${header}")
list(TRANSFORM declared REPLACE "TWOSTAR_CALL ([A-Za-z0-9_]+)\\(" "\\1")
if(NOT MEASURE)
  list(REMOVE_ITEM declared TwoStar_MEASURE)
endif()
list(SORT declared)
if(NOT declared)
  message(FATAL_ERROR "no exported function declared in ${HEADER}")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  # "address type name[@version]"; version nodes themselves are absolute (A).
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported "${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()
list(SORT exported)

foreach(name IN LISTS declared)
  if(NOT name MATCHES "^(TwoStar_[A-Za-z_]+|freeBuff)$")
    message(FATAL_ERROR "the header declares ${name}, outside the public names")
  endif()
endforeach()
if(NOT exported STREQUAL declared)
  message(FATAL_ERROR "exported: ${exported}\ndeclared: ${declared}")
endif()
message(STATUS "exported: ${exported}")
