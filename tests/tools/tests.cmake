# qdr-recover, the developer tool that the measuring scripts run, as a program.
if(TARGET qdr_recover)
  qdr_add_test(recover_tool_tests
    SOURCES tools/RecoverToolTest.cpp pages/SaveInputs.cpp salvage/ZipBuilder.cpp
    LIBS pages_core ZLIB::ZLIB)
  add_dependencies(recover_tool_tests qdr_recover)
  target_compile_definitions(recover_tool_tests PRIVATE
    QDR_RECOVER_TOOL="$<TARGET_FILE:qdr_recover>")
endif()
