# The Standard page in the preview's browser with JavaScript on.
qdr_add_test(standard_page_browser_tests
  SOURCES ${_qdr_qt_test_support} pages/ui/StandardPageBrowserTest.cpp
  LIBS document pages platform_qt Qt6::Test
  TIMEOUT 180)
list(APPEND _qdr_ui_tests standard_page_browser_tests)
