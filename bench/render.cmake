velbrook_add_bench(NAME render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp LIBS velbrook_render)
target_compile_definitions(render_bench PRIVATE VELBROOK_GAME_DIR="${CMAKE_SOURCE_DIR}/game")
