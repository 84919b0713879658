if(TARGET velbrook_race AND TARGET velbrook_startup AND TARGET velbrook_level_source)
  velbrook_add_bench(NAME race_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/race_bench.cpp
    LIBS velbrook_startup velbrook_race velbrook_level_source)
  target_include_directories(race_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools)
  target_compile_definitions(race_bench PRIVATE VELBROOK_SAMPLE_GAME="${CMAKE_SOURCE_DIR}/game")
endif()
