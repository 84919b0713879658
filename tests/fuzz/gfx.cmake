if(TARGET velbrook_platform_gfx)
  velbrook_add_fuzz(NAME fuzz_gfx_dds SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gfx_dds.cpp LIBS velbrook_platform_gfx)
  velbrook_add_fuzz(NAME fuzz_gfx_effect_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gfx_effect_file.cpp LIBS velbrook_platform_gfx)
endif()
