velbrook_add_fuzz(NAME fuzz_text_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_reader.cpp LIBS velbrook_core)
velbrook_add_fuzz(NAME fuzz_file_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_file_reader.cpp LIBS velbrook_core)
