# The home and recovery-mode pages, and the program's start-up: its refusal of a
# second copy in-process, and the real program holding the guard's lock.
if(TARGET quorvel-dotx-repair)
  qdr_add_test(home_pages_tests
    SOURCES ${_qdr_qt_test_support} pages/ui/HomePagesTest.cpp pages/ui/StartUpTest.cpp
    LIBS app_ui pages Qt6::Test
    TIMEOUT 120)
  set_target_properties(home_pages_tests PROPERTIES AUTOMOC ON)
  add_dependencies(home_pages_tests quorvel-dotx-repair)
  target_compile_definitions(home_pages_tests PRIVATE
    QDR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
    QDR_PROGRAM="$<TARGET_FILE:quorvel-dotx-repair>"
    QDR_NO_GUARD_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/no-guard-folder")
endif()
