# The help page, our own HTML, beside the program in the build folder's root,
# where Help looks for it.
configure_file("${CMAKE_CURRENT_LIST_DIR}/QuorvelTools Dotx Repair.html"
               "${CMAKE_BINARY_DIR}/QuorvelTools Dotx Repair.html" COPYONLY)
