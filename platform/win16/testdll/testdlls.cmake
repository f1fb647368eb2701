# Small modules for the loader's tests: one that imports from a module that does not exist,
# one that imports an ordinal TESTBASE does not export, one that refuses its load, and a good
# one that imports another DLL by ordinal; TESTUSER imports two procedures of TESTBASE and notes
# the order of the entries and WEPs through it. MARKER is none of the build's modules (it lands
# outside the DLL folder): a library a hostile PC folder could hold, whose code must never run.
set(testdll ${PROJECT_SOURCE_DIR}/platform/win16/testdll)
kineta_win16_dll(win16_testdll_good TESTGOOD ${testdll}/good.cpp)
kineta_win16_dll(win16_testdll_base TESTBASE ${testdll}/base.cpp)
kineta_win16_dll(win16_testdll_nomodule TESTNOMO ${testdll}/nomodule.cpp)
kineta_win16_dll(win16_testdll_noordinal TESTNOOR ${testdll}/noordinal.cpp)
kineta_win16_dll(win16_testdll_refuse TESTREFU ${testdll}/refuse.cpp)
kineta_win16_dll(win16_testdll_user TESTUSER ${testdll}/user.cpp)
kineta_win16_dll(win16_testdll_marker MARKER ${testdll}/marker.cpp)
set_target_properties(win16_testdll_marker PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/hostile)
add_custom_target(kineta_win16_test_dlls DEPENDS win16_testdll_good win16_testdll_base
  win16_testdll_nomodule win16_testdll_noordinal win16_testdll_refuse win16_testdll_user win16_testdll_marker)
