velbrook_add_bench(NAME game_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp LIBS velbrook_game)
target_compile_definitions(game_bench PRIVATE VELBROOK_GAME_DIR="${CMAKE_SOURCE_DIR}/game")
