# Reseller panel and branding settings of the build. The passphrases and the
# brand key are build secrets: override them per release, never log them.

set(QUNO_PANEL_CIPHER_PASSPHRASE "Qw7pZt_3LrVx9bNs2HkD4FgJ6mYc8TaEu5WoPi1XqRz0Sd_jKlBn7Vh3GfMa2CpQenc"
    CACHE STRING "Passphrase of the panel envelope's cipher key")
set(QUNO_PANEL_SIGNING_PASSPHRASE "X8mYIUydOXAJm5WqqZijxtYABK4_9EM3kS3HekHYAnYLKxK7pkvBSWyFqBj3cFjx1eT"
    CACHE STRING "Passphrase of the panel envelope's signing key (67 letters, digits or underscores)")
set(QUNO_PANEL_HOST1 "panel.quno.tv" CACHE STRING "First panel host; also the panel's web site")
set(QUNO_PANEL_HOST2 "panel2.quno.tv" CACHE STRING "Second panel host")
set(QUNO_PANEL_HOST3 "panel3.quno.tv" CACHE STRING "Third panel host")
set(QUNO_BRAND_URL "" CACHE STRING "Address of the partner brand descriptions; empty turns fetching off")
set(QUNO_BRAND_KEY_X "GC51RwzsKksxI1LrS5EvFpV_z19IGFTTsA1vVhV8yeA"
    CACHE STRING "Brand signature key, P-256 x coordinate (unpadded base64url)")
set(QUNO_BRAND_KEY_Y "_92rbT3-CG5NCiy_zv2MgWbNybBVJGa06mL6VSGsLzc"
    CACHE STRING "Brand signature key, P-256 y coordinate (unpadded base64url)")

string(LENGTH "${QUNO_PANEL_SIGNING_PASSPHRASE}" _quno_sign_len)
if(NOT _quno_sign_len EQUAL 67 OR NOT QUNO_PANEL_SIGNING_PASSPHRASE MATCHES "^[A-Za-z0-9_]+$")
  message(FATAL_ERROR "QUNO_PANEL_SIGNING_PASSPHRASE must be 67 letters, digits or underscores")
endif()

# Only the files that need them see the values (no secret in every object file).
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/panel/panel_settings.cpp
  TARGET_DIRECTORY quno_panel
  PROPERTIES COMPILE_DEFINITIONS
  "QUNO_PANEL_CIPHER_PASSPHRASE=\"${QUNO_PANEL_CIPHER_PASSPHRASE}\";QUNO_PANEL_SIGNING_PASSPHRASE=\"${QUNO_PANEL_SIGNING_PASSPHRASE}\";QUNO_PANEL_HOST1=\"${QUNO_PANEL_HOST1}\";QUNO_PANEL_HOST2=\"${QUNO_PANEL_HOST2}\";QUNO_PANEL_HOST3=\"${QUNO_PANEL_HOST3}\";QUNO_BRAND_URL=\"${QUNO_BRAND_URL}\";QUNO_BRAND_KEY_X=\"${QUNO_BRAND_KEY_X}\";QUNO_BRAND_KEY_Y=\"${QUNO_BRAND_KEY_Y}\"")
