# Widget tests of the file-list page and its add and search workers; Next
# opens the save page, so they need the per-file save steps too.
if(TARGET pages_core)
  qdr_add_test(filelist_page_tests
    SOURCES ${_qdr_qt_test_support} pages/ui/FramePage.h pages/ui/FileListPageTest.cpp
    LIBS pages app_ui Qt6::Test
    TIMEOUT 180)
  list(APPEND _qdr_ui_tests filelist_page_tests)
endif()
