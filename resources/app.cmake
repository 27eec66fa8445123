# The application logo both programs show when a project has no icon of its own.
qt_add_resources(tmsl_resources tamsel_app PREFIX /tamsel BASE ${CMAKE_CURRENT_SOURCE_DIR}/images
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/images/logo.png)
