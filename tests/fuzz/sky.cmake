velbrook_add_fuzz(NAME fuzz_sky_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sky_file.cpp LIBS velbrook_sky_files)
velbrook_add_fuzz(NAME fuzz_cloud_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cloud_file.cpp LIBS velbrook_sky_files)
