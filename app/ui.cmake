# app_ui: the application's commands that touch the user interface (Help and
# About of the Help menu, start-up and exit). It and the pages call each other,
# so the two static libraries link each other. Start-up reaches the program's
# guard object, which only the executable defines.
add_library(app_ui STATIC AppUi.cpp PrepareApplication.cpp StartUp.cpp)
target_include_directories(app_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(app_ui PUBLIC app_core platform_qt pages)

# The program, in the build folder's root.
add_executable(quorvel-dotx-repair Main.cpp)
target_link_libraries(quorvel-dotx-repair PRIVATE app_ui pages app_instance_guard
                                                  resources_images platform_qt)
set_target_properties(quorvel-dotx-repair PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
