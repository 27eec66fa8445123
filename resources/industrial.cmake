# The industrial symbol catalogue: a bundle of its own, registered by the catalogue loader. It is
# generated from industrial/src by industrial/build_catalog.py and checked in, so the build does
# not run the generator.
qt_add_resources(tmsl_resources industrial PREFIX /tamsel/industrial
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/industrial
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/industrial/catalog.json)

if(TMSL_TESTS)
  # The loader linked without its bundle, for the catalogue test to watch the fatal stop. It sits
  # beside the test executable, which finds it there.
  add_executable(industrial_catalog_missing
    ${PROJECT_SOURCE_DIR}/tests/core/fixtures/industrial_catalog/missing_bundle.cpp
    ${PROJECT_SOURCE_DIR}/core/catalog/industrial_catalog.cpp
    ${PROJECT_SOURCE_DIR}/core/text/translation.cpp)
  target_include_directories(industrial_catalog_missing PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(industrial_catalog_missing PRIVATE Qt6::Core)
  set_target_properties(industrial_catalog_missing PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/core)

  # The test target is made after this file runs, so the dependency is added at the end.
  function(tmsl_industrial_catalog_test_needs_helper)
    if(TARGET core_tst_industrial_catalog)
      add_dependencies(core_tst_industrial_catalog industrial_catalog_missing)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tmsl_industrial_catalog_test_needs_helper)
endif()
