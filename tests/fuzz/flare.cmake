if(TARGET velbrook_interface_files)
  velbrook_add_fuzz(NAME fuzz_flare_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_flare_file.cpp LIBS velbrook_interface_files)
endif()
