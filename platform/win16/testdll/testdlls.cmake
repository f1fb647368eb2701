# Small modules for the loader's tests: one that imports from a module that does not exist,
# one that imports an ordinal KERNEL does not export, one that refuses its load, and a good one
# that imports another DLL by ordinal.
set(testdll ${PROJECT_SOURCE_DIR}/platform/win16/testdll)
kineta_win16_dll(win16_testdll_good TESTGOOD ${testdll}/good.cpp)
kineta_win16_dll(win16_testdll_base TESTBASE ${testdll}/base.cpp)
kineta_win16_dll(win16_testdll_nomodule TESTNOMO ${testdll}/nomodule.cpp)
kineta_win16_dll(win16_testdll_noordinal TESTNOOR ${testdll}/noordinal.cpp)
kineta_win16_dll(win16_testdll_refuse TESTREFU ${testdll}/refuse.cpp)
add_custom_target(kineta_win16_test_dlls DEPENDS win16_testdll_good win16_testdll_base
  win16_testdll_nomodule win16_testdll_noordinal win16_testdll_refuse)
