# Preferences, app log and diagnostics settings of the build.

option(QUNO_DIAG "Send diagnostics lines to QUNO_DIAG_URL (off in release builds)" OFF)
set(QUNO_DIAG_URL "" CACHE STRING "Address that receives diagnostics lines as plain-text POSTs")

if(QUNO_DIAG)
  set(_quno_diag_on 1)
else()
  set(_quno_diag_on 0)
endif()

set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/base/diag.cpp
  TARGET_DIRECTORY quno_base
  PROPERTIES COMPILE_DEFINITIONS "QUNO_DIAG_ENABLED=${_quno_diag_on};QUNO_DIAG_URL=\"${QUNO_DIAG_URL}\"")

# The app log shortens frames of the app's own sources to their path within src/.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/base/app_log.cpp
  TARGET_DIRECTORY quno_base
  PROPERTIES COMPILE_DEFINITIONS "QUNO_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\"")
