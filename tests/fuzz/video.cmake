velbrook_add_fuzz(NAME fuzz_video_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_video_file.cpp LIBS velbrook_platform_video)
