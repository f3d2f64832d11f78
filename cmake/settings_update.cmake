# In-app update settings of the build. This build sets no channel and keeps
# updates off; a release that ships updates sets all three.

set(QUNO_APP_VERSION "1.0.0" CACHE STRING "The app's own version, compared with update offers")
set(QUNO_UPDATE_CHANNEL "" CACHE STRING "Update channel asked of the panel; empty turns update checks off")
option(QUNO_UPDATES "Check the panel for updates and offer them" OFF)
option(QUNO_UPDATES_PERIODIC "Check for updates every 30 minutes as well" OFF)

if(QUNO_UPDATES)
  set(_quno_updates_on 1)
else()
  set(_quno_updates_on 0)
endif()
if(QUNO_UPDATES_PERIODIC)
  set(_quno_updates_periodic 1)
else()
  set(_quno_updates_periodic 0)
endif()

set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/session/update_settings.cpp
  TARGET_DIRECTORY quno_session
  PROPERTIES COMPILE_DEFINITIONS
  "QUNO_UPDATE_CHANNEL=\"${QUNO_UPDATE_CHANNEL}\";QUNO_UPDATES_ENABLED=${_quno_updates_on};QUNO_UPDATES_PERIODIC=${_quno_updates_periodic}")

# The version alone, for everything below the session (the panel's requests
# and the account panel read it there).
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/base/app_version.cpp
  TARGET_DIRECTORY quno_base
  PROPERTIES COMPILE_DEFINITIONS "QUNO_APP_VERSION=\"${QUNO_APP_VERSION}\"")
