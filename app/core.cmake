# The Qt-free rest of app_core: instance guard, work folder, resource files, image walks.
target_sources(app_core PRIVATE
  ImageFiles.cpp
  InstanceGuard.cpp
  PrivateTempRoot.cpp
  WorkFolder.cpp
)
target_link_libraries(app_core PUBLIC resources_core)

# The program's guard object, taken at static initialisation. Only the
# executable links it (target_link_libraries(<exe> PRIVATE app_instance_guard)),
# so that test binaries linking app_core never take the lock.
add_library(app_instance_guard OBJECT InstanceGuardGlobal.cpp)
target_link_libraries(app_instance_guard PUBLIC app_core)
