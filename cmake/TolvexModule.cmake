# tolvex_module(<name> [DEPS <targets...>])
#
# One static library per folder of src/: every .cpp file of src/<name>/ goes into
# the target tolvex_<name>. A folder that holds no source yet gives an interface
# target, so later modules can already name it as a dependency.
function(tolvex_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  set(target tolvex_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${TOLVEX_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# tolvex_test_suite(<module> [DEPS <targets...>])
#
# One GoogleTest executable per folder of tests/, linked with its module and
# the test support library.
function(tolvex_test_suite name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target tolvex_${name}_tests)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${TOLVEX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${T_DEPS} tolvex_test_support GTest::gmock
                                          GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    TOLVEX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()
