# The example projects of the user guide, copied into examples/ beside a program (or a test that
# opens them), where the guide looks for them; an export takes the player's copy into the package.
file(GLOB TMSL_EXAMPLE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*)
function(tmsl_copy_examples folder)
  foreach(file ${TMSL_EXAMPLE_FILES})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${folder}/examples/${name} COPYONLY)
  endforeach()
endfunction()
