if(TARGET velbrook_race)
  velbrook_add_fuzz(NAME fuzz_race_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_race_records.cpp LIBS velbrook_race)
endif()
