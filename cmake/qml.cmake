# The QML module of the views. Its C++ types are the library's QML_ELEMENT
# classes; the QML files are served at qrc:/Quno/.
file(GLOB QUNO_QML_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/ui/qml/*.qml)
foreach(qml ${QUNO_QML_FILES})
  get_filename_component(qml_name ${qml} NAME)
  set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${qml_name})
endforeach()

qt_add_qml_module(quno_lib
  URI Quno
  VERSION 1.0
  NO_PLUGIN
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Quno
  QML_FILES ${QUNO_QML_FILES}
)

# The generated type registration includes each header by its bare name.
file(GLOB_RECURSE QUNO_UI_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
set(QUNO_UI_HEADER_DIRS "")
foreach(h ${QUNO_UI_HEADERS})
  file(READ ${h} h_text)
  if(h_text MATCHES "QML_(ELEMENT|NAMED_ELEMENT|SINGLETON|ANONYMOUS|UNCREATABLE|ATTACHED)")
    get_filename_component(d ${h} DIRECTORY)
    list(APPEND QUNO_UI_HEADER_DIRS ${d})
  endif()
endforeach()
list(REMOVE_DUPLICATES QUNO_UI_HEADER_DIRS)
target_include_directories(quno_lib PRIVATE ${QUNO_UI_HEADER_DIRS})

# The text tables, read at start from the resources.
qt_add_resources(quno_lib quno_texts
  PREFIX /quno
  BASE ${CMAKE_SOURCE_DIR}/src/ui
  FILES ${CMAKE_SOURCE_DIR}/src/ui/text_tables.json
)

# Executables that show views: nothing extra to link today (the module's
# types are registered by registerUiTypes()).
function(quno_link_app target)
endfunction()
