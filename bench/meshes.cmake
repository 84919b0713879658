if(TARGET velbrook_render)
  velbrook_add_bench(NAME meshes_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshes_bench.cpp
    LIBS velbrook_render)
endif()
