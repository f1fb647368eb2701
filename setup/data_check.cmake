# Fails when setup's library holds writable static data outside SETUP_DATA's section
# (setup/control/load.h): such a variable would keep its value from one start of the
# program to the next (AddressSanitizer's one-definition markers are its own, not setup's).
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... -P data_check.cmake
execute_process(COMMAND ${OBJDUMP} -t ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(outside "")
set(inside 0)
foreach(line IN LISTS lines)
  # Data objects: "<address> <flags> O <section>\t<size> <name>".
  if(line MATCHES " O ([^\t ]+)[\t ]+[0-9a-f]+ (.+)$")
    set(section "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(section STREQUAL "kineta_setup_data")
      math(EXPR inside "${inside} + 1")
    elseif(section MATCHES "^\\.(bss|data)" AND NOT section MATCHES "^\\.data\\.rel\\.ro"
           AND NOT name MATCHES "DW\\.ref\\.__gxx_personality_v0"
           AND NOT name MATCHES "^__odr_asan")
      list(APPEND outside "${name} (${section})")
    endif()
  endif()
endforeach()
if(outside)
  list(JOIN outside "\n  " listed)
  message(FATAL_ERROR "static data of setup defined without SETUP_DATA:\n  ${listed}")
endif()
if(inside EQUAL 0)
  message(FATAL_ERROR "no SETUP_DATA found in ${LIBRARY}")
endif()
message(STATUS "${inside} variables of setup are zeroed at each start")
