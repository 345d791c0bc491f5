# The home and recovery-mode pages, and the program's start-up: its refusal of a
# second copy in-process, the real program holding the guard's lock, and a
# browser that loads a page after the program's own start-up code, without any
# variable of the browser's engine set.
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
    QDR_NO_GUARD_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/no-guard-folder"
    QDR_BROWSER_START_HELPER="$<TARGET_FILE:browser_start_helper>")

  add_executable(browser_start_helper pages/ui/BrowserStartHelper.cpp qt/WebEngineSanitizer.cpp)
  target_link_libraries(browser_start_helper PRIVATE app_ui platform_qt)
  add_dependencies(home_pages_tests browser_start_helper)
endif()
