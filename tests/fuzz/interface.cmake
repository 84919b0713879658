velbrook_add_fuzz(NAME fuzz_interface_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_interface_file.cpp
                  LIBS velbrook_interface)
