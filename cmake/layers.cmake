# One static library per folder under src/. quno_layer(FOLDER [QML URI]
# [BELOW FOLDER] [DEPS ...]) builds the folder's sources (not its subfolders)
# into quno_<folder>, linked to the layer declared before it (or to BELOW), and
# records which folders its sources may include.
set(QUNO_LAYER_LIBS "")
set(QUNO_LAYER_FOLDERS "")
set(QUNO_QML_URIS "")
set(QUNO_LAYER_RULES "")
set(QUNO_LAYER_PREV "")

function(quno_layer folder)
  cmake_parse_arguments(L "" "QML;BELOW" "DEPS" ${ARGN})
  string(REPLACE "/" "_" lib "quno_${folder}")
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "src/${folder} holds no sources: a layer is a library, so it needs at least one")
  endif()
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  add_dependencies(${lib} quno_layers)

  # Which layer it stands on: the one named by BELOW, else the one before.
  if(L_BELOW)
    string(REPLACE "/" "_" below "quno_${L_BELOW}")
    set(below_folder ${L_BELOW})
  else()
    set(below ${QUNO_LAYER_PREV})
    list(LENGTH QUNO_LAYER_FOLDERS n)
    if(n GREATER 0)
      list(GET QUNO_LAYER_FOLDERS -1 below_folder)
    endif()
  endif()
  if(below)
    target_link_libraries(${lib} PUBLIC ${below})
    get_property(allowed GLOBAL PROPERTY QUNO_ALLOWED_${below_folder})
    list(APPEND allowed ${below_folder})
  else()
    set(allowed "")
  endif()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QUNO_ALLOWED_${folder} ${allowed})
  if(L_DEPS)
    target_link_libraries(${lib} PUBLIC ${L_DEPS})
  endif()

  if(L_QML)
    file(GLOB qml_files CONFIGURE_DEPENDS ${dir}/*.qml ${dir}/*.js)
    foreach(f ${qml_files})
      get_filename_component(f_name ${f} NAME)
      set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${f_name})
    endforeach()
    # Fonts, images and other files the views load from the module.
    file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${dir}/fonts/* ${dir}/images/* ${dir}/assets/*)
    foreach(f ${assets})
      file(RELATIVE_PATH f_rel ${dir} ${f})
      set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${f_rel})
    endforeach()
    string(REPLACE "." "/" uri_path ${L_QML})
    set(qml_args "")
    if(qml_files)
      list(APPEND qml_args QML_FILES ${qml_files})
    endif()
    if(assets)
      list(APPEND qml_args RESOURCES ${assets})
    endif()
    qt_add_qml_module(${lib}
      URI ${L_QML}
      VERSION 1.0
      NO_PLUGIN
      OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
      IMPORT_PATH ${CMAKE_BINARY_DIR}/qml
      ${qml_args})
    # The generated type registration includes each header by its bare name.
    target_include_directories(${lib} PRIVATE ${dir})
    target_link_libraries(${lib} PUBLIC Qt6::Qml Qt6::Quick)
    set(uris ${QUNO_QML_URIS})
    list(APPEND uris ${L_QML})
    set(QUNO_QML_URIS ${uris} PARENT_SCOPE)
  endif()

  set(libs ${QUNO_LAYER_LIBS})
  list(APPEND libs ${lib})
  set(QUNO_LAYER_LIBS ${libs} PARENT_SCOPE)
  set(folders ${QUNO_LAYER_FOLDERS})
  list(APPEND folders ${folder})
  set(QUNO_LAYER_FOLDERS ${folders} PARENT_SCOPE)
  set(QUNO_LAYER_PREV ${lib} PARENT_SCOPE)
  string(REPLACE ";" "," allowed_text "${allowed}")
  set(rules ${QUNO_LAYER_RULES})
  list(APPEND rules "${folder}=${allowed_text}")
  set(QUNO_LAYER_RULES ${rules} PARENT_SCOPE)
endfunction()

# The include check runs before any library compiles; a source that reaches a
# layer above its own stops the build.
file(GLOB_RECURSE QUNO_ALL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${CMAKE_COMMAND} -DRULES_FILE=${CMAKE_BINARY_DIR}/layer_rules.txt
          -DSRC=${CMAKE_SOURCE_DIR}/src -DSTAMP=${CMAKE_BINARY_DIR}/layers.stamp
          -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${QUNO_ALL_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake ${CMAKE_BINARY_DIR}/layer_rules.txt
  COMMENT "Checking includes against the layers"
  VERBATIM)
add_custom_target(quno_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)

# Executables reach every QML module's registration, so the linker keeps the
# modules of the static libraries. Also writes the layer rules once all
# layers are known.
function(quno_link_app target)
  set(keep ${CMAKE_BINARY_DIR}/quno_qml_keep.cpp)
  get_property(done GLOBAL PROPERTY QUNO_KEEP_WRITTEN)
  if(NOT done)
    set(decls "")
    set(refs "")
    foreach(uri ${QUNO_QML_URIS})
      string(REPLACE "." "_" sym ${uri})
      string(APPEND decls "void qml_register_types_${sym}();\n")
      string(APPEND refs "    &qml_register_types_${sym},\n")
    endforeach()
    file(WRITE ${keep}.in "// Generated: keeps the QML modules of the static libraries linked.\n${decls}\nusing QunoQmlRegister = void (*)();\nextern volatile QunoQmlRegister const quno_qml_modules[];\nvolatile QunoQmlRegister const quno_qml_modules[] = {\n${refs}    nullptr};\n")
    configure_file(${keep}.in ${keep} COPYONLY)
    string(REPLACE ";" "\n" rules_text "${QUNO_LAYER_RULES}")
    file(WRITE ${CMAKE_BINARY_DIR}/layer_rules.txt.in "${rules_text}\n")
    configure_file(${CMAKE_BINARY_DIR}/layer_rules.txt.in ${CMAKE_BINARY_DIR}/layer_rules.txt COPYONLY)
    set_property(GLOBAL PROPERTY QUNO_KEEP_WRITTEN TRUE)
  endif()
  target_sources(${target} PRIVATE ${keep})
endfunction()
