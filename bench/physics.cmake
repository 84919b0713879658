if(TARGET velbrook_race)
  velbrook_add_bench(NAME physics_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp
    LIBS velbrook_race velbrook_platform_physics_baseline)
endif()
