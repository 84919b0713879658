velbrook_add_bench(NAME bench_text_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_reader_bench.cpp LIBS velbrook_core)
