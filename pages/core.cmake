# pages_core: the Qt-free steps of the wizard's workers.
# Built once the salvage library exists.
if(TARGET salvage)
  add_library(pages_core STATIC
    UnpackPackages.cpp
    SaveSteps.cpp
    StepResult.cpp
    OutputFolder.cpp
    OutputFile.cpp
    DocumentText.cpp
  )
  target_include_directories(pages_core PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(pages_core PUBLIC salvage document package app_core platform_core)
endif()
