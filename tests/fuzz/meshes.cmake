velbrook_add_fuzz(NAME fuzz_mesh_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mesh_file.cpp LIBS velbrook_render_files)
velbrook_add_fuzz(NAME fuzz_keyframe_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_keyframe_file.cpp LIBS velbrook_render_files)
velbrook_add_fuzz(NAME fuzz_object_description SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_object_description.cpp LIBS velbrook_render_files)
