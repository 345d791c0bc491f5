# The preview page and its workers, driven through their widgets.
if(TARGET pages_core)
  qdr_add_test(preview_page_tests
    SOURCES ${_qdr_qt_test_support} pages/ui/FramePage.h pages/ui/PreviewPageTest.cpp
            pages/SaveInputs.cpp salvage/ZipBuilder.cpp
    LIBS pages app_ui resources_core Qt6::Test ZLIB::ZLIB
    TIMEOUT 180)
  list(APPEND _qdr_ui_tests preview_page_tests)
endif()
