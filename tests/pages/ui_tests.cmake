# Widget tests of the Qt platform layer and of the wizard's frame and pages.
# Headless (QT_QPA_PLATFORM=offscreen from the test environment); each binary
# makes its QApplication in a GoogleTest environment (qt/QtEnvironment.cpp) and
# keeps the watchdog of common/TestMain.cpp. Pictures of pages and boxes go to
# <build>/screenshots.
if(TARGET platform_qt AND TARGET pages)
  set(_qdr_qt_test_support qt/QtEnvironment.cpp qt/WebEngineSanitizer.cpp qt/QtTestUtil.h qt/Contrast.h
                           qt/ScriptedMessageBoxes.h qt/ScriptedFileDialogs.h)

  qdr_add_test(platform_qt_tests
    SOURCES ${_qdr_qt_test_support}
            platform/qt/KitDialogTest.cpp platform/qt/ButtonsTest.cpp
            platform/qt/ServicesTest.cpp platform/qt/ProgressBarTargetTest.cpp
            platform/qt/ListsTest.cpp platform/qt/SimpleBrowserTest.cpp
            platform/qt/BlackStyleTest.cpp
    LIBS platform_qt Qt6::Test
    TIMEOUT 120)

  qdr_add_test(pages_ui_tests
    SOURCES ${_qdr_qt_test_support} pages/ui/FramePage.h pages/ui/FrameTest.cpp
    LIBS pages app_ui Qt6::Test
    TIMEOUT 120)
  # Where the build puts the program and its help page.
  target_compile_definitions(pages_ui_tests PRIVATE QDR_PROGRAM_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(pages_ui_tests quorvel-dotx-repair)

  if(TARGET pages_core)
    qdr_add_test(save_page_tests
      SOURCES ${_qdr_qt_test_support} pages/ui/FramePage.h pages/ui/SavePageTest.cpp
              pages/SaveInputs.cpp salvage/ZipBuilder.cpp package/PackageFiles.cpp
      LIBS pages app_ui resources_core Qt6::Test ZLIB::ZLIB PkgConfig::MINIZIP
      TIMEOUT 180)
    list(APPEND _qdr_ui_tests save_page_tests)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/preview_tests.cmake)

  include(${CMAKE_CURRENT_LIST_DIR}/filelist_tests.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/standardpage_tests.cmake)

  foreach(_t platform_qt_tests pages_ui_tests ${_qdr_ui_tests})
    set_target_properties(${_t} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${_t} PRIVATE QDR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  endforeach()
  include(pages/homepages_tests.cmake)
  unset(_qdr_qt_test_support)
  unset(_qdr_ui_tests)
endif()
