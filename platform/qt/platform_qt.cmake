# platform_qt: the Qt half of the platform layer (dialog base, buttons, message
# boxes, file dialogs, lists, progress target, browser, style).
# Included from platform/CMakeLists.txt when the GUI is built.
set(_qt "${CMAKE_CURRENT_LIST_DIR}")
add_library(platform_qt STATIC
  ${_qt}/BlackStyle.cpp
  ${_qt}/FileDialogs.cpp
  ${_qt}/IconButton.cpp
  ${_qt}/KitButton.cpp
  ${_qt}/KitDialog.cpp
  ${_qt}/MenuButton.cpp
  ${_qt}/MessageBoxes.cpp
  ${_qt}/ProgressBarTarget.cpp
  ${_qt}/ReportList.cpp
  ${_qt}/SimpleBrowser.cpp
  ${_qt}/ThumbnailList.cpp
  # Headers with Q_OBJECT, listed for AUTOMOC.
  ${_qt}/IconButton.h
  ${_qt}/KitButton.h
  ${_qt}/KitDialog.h
  ${_qt}/MenuButton.h
  ${_qt}/ReportList.h
  ${_qt}/SimpleBrowser.h
  ${_qt}/ThumbnailList.h
)
set_target_properties(platform_qt PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_qt PUBLIC Qt6::Widgets Qt6::WebEngineWidgets platform_core)
unset(_qt)
