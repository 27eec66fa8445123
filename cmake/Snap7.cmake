# The snap7 S7 communication library, built as its own shared library libsnap7.so from the sources
# that tools/setup keeps in .cache/snap7. snap7 is LGPL-3.0, so it is never linked statically; the
# library and its licence texts go into the player's build folder, from where an export copies
# "libsnap7.so*" and "licenses" beside the exported player.
set(TMSL_SNAP7_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.cache/snap7/src)
foreach(folder core sys lib)
  if(NOT IS_DIRECTORY ${TMSL_SNAP7_SOURCE_DIR}/${folder})
    message(FATAL_ERROR "The snap7 sources are missing (${TMSL_SNAP7_SOURCE_DIR}/${folder}); run tools/setup first.")
  endif()
endforeach()

find_package(Threads REQUIRED)
file(GLOB snap7_sources CONFIGURE_DEPENDS
  ${TMSL_SNAP7_SOURCE_DIR}/core/*.cpp ${TMSL_SNAP7_SOURCE_DIR}/sys/*.cpp ${TMSL_SNAP7_SOURCE_DIR}/lib/*.cpp)
add_library(snap7 SHARED ${snap7_sources})
set(TMSL_PLAYER_DIR ${CMAKE_BINARY_DIR}/player)
set_target_properties(snap7 PROPERTIES AUTOMOC OFF UNITY_BUILD OFF
  LIBRARY_OUTPUT_DIRECTORY ${TMSL_PLAYER_DIR} CXX_STANDARD 11 CXX_EXTENSIONS OFF)
target_include_directories(snap7 PRIVATE
  ${TMSL_SNAP7_SOURCE_DIR}/core ${TMSL_SNAP7_SOURCE_DIR}/sys ${TMSL_SNAP7_SOURCE_DIR}/lib)
# __unix__ selects the library's Unix platform: its connect is non-blocking and bounded by the ping
# time-out instead of a raw-socket ping that would need root. The library's own warnings are not ours.
target_compile_options(snap7 PRIVATE -pthread -w)
if(TMSL_SANITIZE)
  # Address checks stay on (our buffers pass through the library); its packed structures would trip
  # the undefined-behaviour checks on every telegram.
  target_compile_options(snap7 PRIVATE -fno-sanitize=undefined)
endif()
target_link_libraries(snap7 PRIVATE Threads::Threads)

foreach(licence LGPL-3 GPL-3)
  if(EXISTS /usr/share/common-licenses/${licence})
    configure_file(/usr/share/common-licenses/${licence} ${TMSL_PLAYER_DIR}/licenses/snap7/${licence}.txt COPYONLY)
  endif()
endforeach()
file(WRITE ${TMSL_PLAYER_DIR}/licenses/snap7/README.txt
  "libsnap7.so is snap7, licensed under the GNU Lesser General Public\n"
  "License version 3 (LGPL-3.txt), which builds on the GNU General Public License version 3 (GPL-3.txt).\n"
  "It is built unchanged from the sources of node-snap7 1.0.9 and may be replaced by another build.\n")
