# The waiting page "temp.mht", made by make-wait-page.sh and kept as a file.
embed_resource(resources_core WaitPageBytes "${CMAKE_CURRENT_LIST_DIR}/wait-page.mht")
