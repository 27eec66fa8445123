# Shared helpers for the layer libraries, tests, fuzz targets and benchmarks.

# How a layer's library compiles: with the layers' precompiled header and in unity batches. Also
# for the libraries of the studio and the player, which gather their sources themselves.
function(tmsl_layer_compile target)
  # The Qt headers of cmake/pch.h compile once for all layers, in a target whose defines (those
  # of Qt Core and the project's) every layer has as well, which is all the compiler asks of a
  # header another target built: one header instead of one a layer.
  if(NOT TARGET tmsl_layer_pch)
    set(pch_src ${PROJECT_BINARY_DIR}/tmsl_layer_pch.cpp)
    file(CONFIGURE OUTPUT ${pch_src} CONTENT "")
    add_library(tmsl_layer_pch OBJECT ${pch_src})
    set_target_properties(tmsl_layer_pch PROPERTIES AUTOMOC OFF)
    target_link_libraries(tmsl_layer_pch PRIVATE Qt6::Core)
    target_precompile_headers(tmsl_layer_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM tmsl_layer_pch)
  # Unity batches cut the compile time of a layer by about half; every file must therefore keep its
  # helpers in an anonymous namespace under names no other file of the batch uses. Optimised, a
  # batch of sixteen compiles the core and the designer in about nine tenths of the CPU time of
  # batches of eight (the headers and inline code a unit instantiates come once instead of twice;
  # the benchmarks run as fast); thirty-two gain nothing more and leave fewer units to run side by
  # side.
  set(batch 16)
  if(TMSL_SANITIZE OR TMSL_FUZZ)
    # Most of an unoptimised unit's time goes to the inline code it instantiates, which a batch of
    # sixty-four compiles once: two batches of thirty-two of the core layer take a fifth more than
    # the one batch of their files, at 1.7 GB for the unit under the sanitizers.
    set(batch 64)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TMSL_UNITY} UNITY_BUILD_BATCH_SIZE ${batch})
  if(TMSL_SANITIZE AND NOT TMSL_FUZZ)
    # moc's glue (meta-calls and property tables) checked by the sanitizers cost the kit's moc unit
    # 30 s instead of 18, and the code it calls, ours, keeps its checks in its own units. The
    # layers' precompiled header has the sanitizers' defines, so GCC would refuse it here. A fuzz
    # campaign keeps its coverage hooks in every unit.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -fno-sanitize=all SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# A layer library: every .cpp and .h in its folder and its topic folders, so adding a file needs
# no edit here.
function(tmsl_add_layer name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(tmsl_${name} ${TMSL_LAYER_TYPE} ${sources})
  target_include_directories(tmsl_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tmsl_${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  tmsl_layer_compile(tmsl_${name})
endfunction()

# Autogen's stamp rule knows only the files moc has seen, so a file added to an existing build
# folder would never reach moc: the target's stamp goes whenever its list of files changes.
function(tmsl_moc_sees_new_files target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# The tests of tests/<layer>/[<folder>/]tst_<topic>.cpp, each a CTest test named <layer>_tst_<topic>
# and labelled by layer (a topic named in SLOW gets the label "slow" as well). Files that register
# their class with TMSL_TEST_MAIN share one executable per layer, <layer>_tests, which CTest starts
# with the class name; a file with QTest's own main macro (or main()) stays a program of its own.
function(tmsl_add_tests layer)
  cmake_parse_arguments(ARG "" "" "LIBS;SLOW;UNITY_APART;UNITY_SKIP" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  # One precompiled header for the tests of every layer that shows widgets, and one each for the
  # core's and comm's, which lack Qt Widgets (or Qt Gui): Qt Test's headers include their widget
  # and network parts by the modules' defines, so those must be the header's; a define the header
  # never reads (Qt Serial Port's) may differ.
  if(layer MATCHES "^(core|comm)$")
    set(pch tmsl_test_pch_${layer})
    set(pch_libs ${ARG_LIBS})
  else()
    set(pch tmsl_test_pch_gui)
    set(pch_libs Qt6::Widgets Qt6::Svg)
  endif()
  if(NOT TARGET ${pch})
    set(pch_src ${PROJECT_BINARY_DIR}/tests/${pch}.cpp)
    # Written only when missing: a new time stamp at every configure would rebuild the header's unit.
    file(CONFIGURE OUTPUT ${pch_src} CONTENT "")
    add_library(${pch} OBJECT ${pch_src})
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${pch} PRIVATE Qt6::Test tmsl_test_support ${pch_libs})
    target_precompile_headers(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <QTest> <QSignalSpy> <QTemporaryDir>)
    tmsl_test_compile_options(${pch})
    tmsl_test_folder_defines(${pch} ${pch})
  endif()

  set(sources)
  set(topics)
  foreach(src ${tests})
    get_filename_component(topic ${src} NAME_WE)
    file(STRINGS ${src} registration REGEX "^TMSL_TEST_(GUILESS_|APPLESS_)?MAIN\\([A-Za-z0-9_]+\\)")
    if(registration)
      string(REGEX REPLACE "^TMSL_TEST_(GUILESS_|APPLESS_)?MAIN\\(([A-Za-z0-9_]+)\\).*" "\\2" class "${registration}")
      list(APPEND sources ${src})
      list(APPEND topics ${topic})
      set(class_${topic} ${class})
    else()
      set(target ${layer}_${topic})
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE Qt6::Test tmsl_test_support ${ARG_LIBS})
      tmsl_reuse_test_pch(${target} ${pch})
      tmsl_test_compile_options(${target})
      tmsl_register_test(${layer} ${topic} ${target} "" "${ARG_SLOW}")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target ${layer}_tests)
  add_executable(${target} ${sources})
  tmsl_moc_sees_new_files(${target} "${sources}")
  target_link_libraries(${target} PRIVATE Qt6::Test tmsl_test_support tmsl_test_main ${ARG_LIBS})
  tmsl_reuse_test_pch(${target} ${pch})
  tmsl_test_compile_options(${target})
  # Most of a test file's compile time goes to the headers it reads and the inline Qt and kit code
  # it instantiates, which a batch of thirty-two files does once: a file in a batch costs about half
  # of what it costs alone, and the layers' tests compile in about a tenth less time than in batches
  # of sixteen (most of a batch's time is code generation, which shares the inline code the files
  # have in common; the rest is parsing). A helper named like another file's in the same batch is an
  # overload, which a call with converting arguments may pick silently: such a file goes apart even
  # when the batch compiles. Helpers that several files need therefore live in shared test headers,
  # and the file-local ones are named apart across the whole layer, since a file added to a layer
  # moves every batch after it. The batches run across the layer's folders, most of which hold only a
  # few files (eight one-file folders of the kit's tests compile in a third of their time as one
  # batch). Each file keeps its own class and CTest name. A batch is fixed by the file's place in
  # its layer, so leaving a file out changes no other batch: one whose helpers clash with a
  # neighbour's goes into the layer's batches of files kept apart (UNITY_APART, in their order), or
  # alone (UNITY_SKIP) when it clashes there too.
  if(TMSL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # Included into a batch, a test file counts as a header to GCC, which then warns about each
    # test class holding a helper type of the file's anonymous namespace.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set(per_batch 32)
    set(index 0)
    set(apart 0)
    foreach(src ${sources})
      get_filename_component(topic ${src} NAME_WE)
      if(topic IN_LIST ARG_UNITY_SKIP)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      elseif(topic IN_LIST ARG_UNITY_APART)
        math(EXPR batch "${apart} / ${per_batch}")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP apart${batch})
        math(EXPR apart "${apart} + 1")
      else()
        math(EXPR batch "${index} / ${per_batch}")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${batch})
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
  endif()
  foreach(topic ${topics})
    tmsl_register_test(${layer} ${topic} ${target} ${class_${topic}} "${ARG_SLOW}")
  endforeach()
endfunction()

# Test code compiles without optimisation and without the sanitizers' checks in a sanitizer build:
# the code under test lives in the libraries, which keep the checks, and the program still runs
# with the sanitizers' runtime (linked for every target), so a fault of the libraries a test drives
# is found as before. Checking the inline Qt and kit code of the big test functions as well doubled
# their compile time. Nor does it carry debug information (a tenth of its compile time): a
# sanitizer's report still gives the file and line of each frame in the libraries, and the name of
# each test function it passes through.
function(tmsl_test_compile_options target)
  if(TMSL_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=all)
  endif()
  # Each test file includes its own moc output, so moc's unit of a test program is empty; loading
  # the precompiled header would be all its compile time.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Qt Test names each test's folders in two defines, which differ per folder and would keep the
# layers' tests from sharing a precompiled header. Only QFINDTESTDATA reads them, which no test
# that shares the header uses (they find their data through TMSL_TEST_DATA), so those tests go
# without them; the options come after the defines on the command line.
function(tmsl_test_folder_defines target pch)
  if(pch STREQUAL tmsl_test_pch_gui)
    target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  endif()
endfunction()

# A test program of a layer (or a gallery) on the precompiled header of its layer's tests.
function(tmsl_reuse_test_pch target pch)
  tmsl_test_folder_defines(${target} ${pch})
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

function(tmsl_register_test layer topic target class slow)
  set(name ${layer}_${topic})
  add_test(NAME ${name} COMMAND ${target} ${class})
  set(labels ${layer})
  set(timeout 300)
  if(topic IN_LIST slow)
    list(APPEND labels slow)
    # Seconds alone, minutes beside a full parallel run on two cores.
    set(timeout 900)
  endif()
  # Qt Test's own watchdog stops a single test function after five minutes; a slow row must get
  # the time the test as a whole gets.
  math(EXPR function_timeout "${timeout} * 1000")
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TMSL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};QTEST_FUNCTION_TIMEOUT=${function_timeout}")
endfunction()

# A fake vendor library for the tests of a driver that loads its vendor's library at run time:
# a shared library lib<name>.so built from SOURCES into the folder of the test programs (where
# tests/comm/support/fake_vendor_library.h finds it), never linked to anything. The test programs
# named in FOR depend on it, so building them builds the fake.
function(tmsl_add_fake_vendor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS;FOR" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  foreach(target ${ARG_FOR})
    add_dependencies(${target} ${name})
  endforeach()
endfunction()

# Every target of the project that runs moc runs it through cmake/moc.sh.in, which leaves out the
# compiler's own include folders: the same output in about a third of moc's time.
function(tmsl_moc_without_compiler_folders)
  get_target_property(TMSL_MOC Qt6::moc LOCATION)
  list(TRANSFORM CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES PREPEND "-I" OUTPUT_VARIABLE dropped)
  list(JOIN dropped "|" TMSL_MOC_DROPPED)
  set(wrapper ${PROJECT_BINARY_DIR}/moc.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  tmsl_use_moc(${PROJECT_SOURCE_DIR} ${wrapper})
endfunction()

function(tmsl_use_moc dir moc)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${moc})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    tmsl_use_moc(${folder} ${moc})
  endforeach()
endfunction()
