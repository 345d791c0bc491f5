# The application core: shared state, instance guard, work folder, resource
# files, image walks.
qdr_add_test(app_tests
  SOURCES app/AppStateTest.cpp app/WorkFolderTest.cpp app/ImageFilesTest.cpp
          app/InstanceGuardTest.cpp app/WaitPageTest.cpp
  LIBS app_core)

# A small program that holds the real guard object, so that the tests can run
# two copies side by side.
add_executable(app_guard_helper app/InstanceGuardHelper.cpp)
target_link_libraries(app_guard_helper PRIVATE app_instance_guard app_core)
add_dependencies(app_tests app_guard_helper)
target_compile_definitions(app_tests PRIVATE
  QDR_GUARD_HELPER="$<TARGET_FILE:app_guard_helper>")
