# resources_images: the pictures (images.qrc) and their ids (Images.h).
# Included from resources/CMakeLists.txt when the GUI is built.
add_library(resources_images STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/images.qrc
)
set_target_properties(resources_images PROPERTIES AUTORCC ON)
target_include_directories(resources_images PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(resources_images PUBLIC Qt6::Gui)
