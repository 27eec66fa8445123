# Shared helpers for the layer libraries, tests, fuzz targets and benchmarks.

# A layer library: every .cpp and .h in its folder and its topic folders, so adding a file needs
# no edit here.
function(tmsl_add_layer name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(tmsl_${name} STATIC ${sources})
  target_include_directories(tmsl_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tmsl_${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_precompile_headers(tmsl_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  # Unity batches cut the compile time of a layer by about half; every file must therefore keep its
  # helpers in an anonymous namespace under names no other file of the batch uses.
  set_target_properties(tmsl_${name} PROPERTIES UNITY_BUILD ${TMSL_UNITY} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# One Qt Test executable per tests/<layer>/[<folder>/]tst_<topic>.cpp; labelled by layer.
# A test named in SLOW gets the label "slow" as well.
function(tmsl_add_tests layer)
  cmake_parse_arguments(ARG "" "" "LIBS;SLOW" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  # One precompiled header per layer, reused by all its tests (same flags, same libraries).
  set(pch_src ${CMAKE_CURRENT_BINARY_DIR}/pch_${layer}.cpp)
  file(WRITE ${pch_src} "")
  add_library(tmsl_test_pch_${layer} OBJECT ${pch_src})
  set_target_properties(tmsl_test_pch_${layer} PROPERTIES AUTOMOC OFF)
  target_link_libraries(tmsl_test_pch_${layer} PRIVATE Qt6::Test tmsl_test_support ${ARG_LIBS})
  target_precompile_headers(tmsl_test_pch_${layer} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <QTest> <QSignalSpy> <QTemporaryDir>)
  foreach(src ${tests})
    get_filename_component(topic ${src} NAME_WE)
    set(target ${layer}_${topic})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE Qt6::Test tmsl_test_support ${ARG_LIBS})
    target_precompile_headers(${target} REUSE_FROM tmsl_test_pch_${layer})
    add_test(NAME ${target} COMMAND ${target})
    set(labels ${layer})
    if(topic IN_LIST ARG_SLOW)
      list(APPEND labels slow)
    endif()
    set_tests_properties(${target} PROPERTIES LABELS "${labels}" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TMSL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
  endforeach()
endfunction()
