# The wizard's Qt-free steps (pages_core).
if(TARGET pages_core)
  qdr_add_test(pages_core_tests SOURCES pages/UnpackPackagesTest.cpp LIBS pages_core)
endif()
