if(TARGET Korvex2DDll)
  velbrook_add_bench(NAME korvex2d_blit_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/korvex2d_blit_bench.cpp
    LIBS Korvex2DDll PkgConfig::KORVEX2D_SDL2)
endif()
if(TARGET Korvex2DDll)
  velbrook_add_bench(NAME korvex2d_pixel_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/korvex2d_pixel_bench.cpp
    LIBS Korvex2DDll PkgConfig::KORVEX2D_SDL2)
endif()
