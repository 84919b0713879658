# The reader's sources are built into the target so that the fuzzer sees their coverage.
if(TARGET korvex2d_core)
  velbrook_add_fuzz(NAME fuzz_korvex2d_bitmap
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_korvex2d_bitmap.cpp
      ${CMAKE_SOURCE_DIR}/src/korvex2d/KVBitmapReader.cpp
      ${CMAKE_SOURCE_DIR}/src/korvex2d/KVDibConvert.cpp
      ${CMAKE_SOURCE_DIR}/src/korvex2d/KVSurface.cpp)
  target_include_directories(fuzz_korvex2d_bitmap PRIVATE ${CMAKE_SOURCE_DIR}/src/korvex2d)
endif()
