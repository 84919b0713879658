velbrook_add_fuzz(NAME fuzz_save_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_save_file.cpp LIBS velbrook_gamedata)
