# The user guide in both languages, shown by the guide window of both programs.
qt_add_resources(tmsl_resources tamsel_help PREFIX /tamsel/help
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/help
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/help/guide.zh.md ${CMAKE_CURRENT_SOURCE_DIR}/help/guide.en.md)
