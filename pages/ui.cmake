# pages: the page frame, the pages, the about box and their workers (Qt).
add_library(pages STATIC
  # The home and recovery-mode pages.
  ToolsMSWordRepProjDlg.cpp ToolsMSWordRepProjDlg.h
  RecoveryModeDlg.cpp RecoveryModeNext.cpp RecoveryModeDlg.h FitToText.h
  AboutDlg.cpp
  PageFrame.cpp
  PageProgress.cpp PageProgress.h
  SaveFilesDlg.cpp
  # Headers with Q_OBJECT, listed for AUTOMOC.
  AboutDlg.h
  PageFrame.h
  SaveFilesDlg.h
)
# The file-list page and its add and search workers.
target_sources(pages PRIVATE AddMultipleFilesDlg.cpp AddFilesWorkers.cpp PageWorker.cpp
                             AddMultipleFilesDlg.h)
set_target_properties(pages PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(pages PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pages PUBLIC platform_qt app_core resources_images app_ui)
if(TARGET pages_core)
  target_link_libraries(pages PUBLIC pages_core)
endif()
# The preview page and its workers.
target_sources(pages PRIVATE FilePreviewDlg.cpp PreviewWorkers.cpp AbortedPage.cpp FilePreviewDlg.h)
