if(TARGET korvex2d_core)
  velbrook_add_fuzz(NAME fuzz_korvex2d_bitmap
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_korvex2d_bitmap.cpp
    LIBS korvex2d_core)
endif()
