velbrook_add_bench(NAME world_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp LIBS velbrook_world)
target_include_directories(world_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
