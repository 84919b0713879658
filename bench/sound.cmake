velbrook_add_bench(NAME sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp LIBS velbrook_platform_audio)
