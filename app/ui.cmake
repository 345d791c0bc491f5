# app_ui: the application's commands that touch the user interface (Help and
# About of the Help menu). It and the pages call each other, so the two static
# libraries link each other.
add_library(app_ui STATIC AppUi.cpp)
target_include_directories(app_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(app_ui PUBLIC app_core platform_qt pages)
