velbrook_add_fuzz(NAME fuzz_wave_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_wave_file.cpp LIBS velbrook_platform_audio)
