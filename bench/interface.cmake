velbrook_add_bench(NAME interface_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface_bench.cpp LIBS velbrook_interface)
target_compile_definitions(interface_bench PRIVATE VELBROOK_GAME_DIR="${CMAKE_SOURCE_DIR}/game")
