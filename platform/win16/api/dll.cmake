# Windows DLLs of this tree: host shared libraries named NAME.DLL in ${CMAKE_BINARY_DIR}/dlls,
# linked with the import library (never with the platform: a DLL reaches Windows only through
# the import table the loader binds). Every folder that builds a DLL includes it; the first
# include defines the import library, the resource packer and the functions.
include_guard(GLOBAL)

add_library(kineta_win16_imports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/import_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_user.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_mmsystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crt.cpp)
target_include_directories(kineta_win16_imports PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(kineta_win16_imports PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(kineta_win16_imports PRIVATE -fno-gnu-unique)

add_executable(kineta_rcpack ${CMAKE_CURRENT_LIST_DIR}/rcpack.cpp)

# kineta_win16_dll(TARGET NAME SOURCE...): builds ${CMAKE_BINARY_DIR}/dlls/NAME.DLL.
function(kineta_win16_dll target name)
  add_library(${target} MODULE ${ARGN})
  target_link_libraries(${target} PRIVATE kineta_win16_imports)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} SUFFIX ".DLL"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dlls
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT KINETA_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# kineta_win16_resources(OUT PREFIX SCRIPT FILE...): OUT is the generated source that carries
# the script and its files (PREFIX_resource_script, PREFIX_resource_files).
function(kineta_win16_resources out prefix script)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_resources.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND kineta_rcpack ${source} ${prefix} ${script} ${ARGN}
    DEPENDS kineta_rcpack ${script} ${ARGN}
    COMMENT "Packing the resources of ${prefix}")
  set(${out} ${source} PARENT_SCOPE)
endfunction()

# kineta_dll_tests(NAME DLL...): the *_test.cpp files of the calling folder as the test program
# NAME, built after the DLLs it loads, which it finds through KINETA_BUILD_DIR.
function(kineta_dll_tests name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    add_executable(${name} ${tests})
    target_link_libraries(${name} PRIVATE kineta_platform GTest::gtest_main GTest::gmock)
    add_dependencies(${name} ${ARGN})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "KINETA_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()
