velbrook_add_fuzz(NAME fuzz_scene_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_scene_file.cpp LIBS velbrook_scene_file)
