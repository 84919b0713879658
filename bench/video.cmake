velbrook_add_bench(NAME video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp
  LIBS velbrook_render velbrook_platform_video velbrook_platform_record)
