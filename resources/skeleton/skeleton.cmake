# The skeleton package: make_skeleton packs the parts of resources/skeleton into
# skeleton.dotx in the build tree, whose bytes are embedded as SkeletonPackageBytes().
set(QDR_SKELETON_PARTS
  "[Content_Types].xml"
  "_rels/.rels"
  "word/_rels/document.xml.rels"
  "word/document.xml"
  "word/theme/theme1.xml"
  "word/settings.xml"
  "word/fontTable.xml"
  "word/webSettings.xml"
  "docProps/app.xml"
  "docProps/core.xml"
  "word/styles.xml")
list(TRANSFORM QDR_SKELETON_PARTS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/skeleton/"
     OUTPUT_VARIABLE qdr_skeleton_part_paths)

add_executable(make_skeleton skeleton/MakeSkeleton.cpp)
target_link_libraries(make_skeleton PRIVATE ZLIB::ZLIB)

set(QDR_SKELETON_PACKAGE "${CMAKE_CURRENT_BINARY_DIR}/skeleton.dotx")
add_custom_command(
  OUTPUT "${QDR_SKELETON_PACKAGE}"
  COMMAND make_skeleton "${CMAKE_CURRENT_SOURCE_DIR}/skeleton" "${QDR_SKELETON_PACKAGE}"
  DEPENDS make_skeleton ${qdr_skeleton_part_paths}
  COMMENT "Packing the skeleton package"
  VERBATIM)
embed_resource(resources_core SkeletonPackageBytes "${QDR_SKELETON_PACKAGE}" DEPENDS make_skeleton)
