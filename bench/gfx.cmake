if(TARGET velbrook_platform_gfx)
  velbrook_add_bench(NAME gfx_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_bench.cpp LIBS velbrook_platform_gfx)
endif()
