# Helpers shared by every area's CMakeLists.

# quendal_add_library(name SOURCES ... LIBS ...)
# A static library whose headers are included from the repository root
# ("platform/db/Query.h").
function(quendal_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  quendal_register_pch(${name})
endfunction()

# quendal_add_test(name [OWN_MAIN] SOURCES ... LIBS ...)
# One GoogleTest executable, registered as one CTest test so that suites run
# in parallel, each in its own database. OWN_MAIN: the sources hold main()
# (tests of windows create their QApplication there).
function(quendal_add_test name)
  if(NOT QUENDAL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  quendal_register_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
