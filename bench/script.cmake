velbrook_add_bench(NAME script_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp LIBS velbrook_script)
