# The layer graph: marlow_layer() records one line of the table in the
# top-level CMakeLists.txt; src/CMakeLists.txt makes the libraries from it.

# Include roots: <root>/<layer>/<layer> links to src/<layer>, so
# "<layer>/x.h" resolves against <root>/<layer> and nothing else does.
set(MARLOW_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layer_roots)

# marlow_layer(<name> [DIR <folder>] [USES <lower layer>...] [QML])
# A layer may use only layers recorded before it, so the graph has no cycle.
# QML: its classes may be QML types of the one module. DIR: its folder when
# it is not src/<name> (the bridges beside the product's sources).
function(marlow_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "QML" "DIR" "USES")
  set_property(GLOBAL PROPERTY MARLOW_LAYER_DIR_${name} "${L_DIR}")
  get_property(known GLOBAL PROPERTY MARLOW_LAYER_NAMES)
  if(name IN_LIST known)
    message(FATAL_ERROR "layer ${name} is in the table twice")
  endif()
  foreach(used IN LISTS L_USES)
    if(NOT used IN_LIST known)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not a layer below it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MARLOW_LAYER_NAMES ${name})
  set_property(GLOBAL PROPERTY MARLOW_LAYER_USES_${name} ${L_USES})
  set_property(GLOBAL PROPERTY MARLOW_LAYER_QML_${name} ${L_QML})
endfunction()

# The folder of a layer: its DIR, else src_dir/<name>.
function(marlow_layer_folder src_dir name out)
  get_property(dir GLOBAL PROPERTY MARLOW_LAYER_DIR_${name})
  if(dir)
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} ${src_dir}/${name} PARENT_SCOPE)
  endif()
endfunction()

# Makes marlow_<name> for every recorded layer whose folder exists under
# src_dir: a static library that links PUBLIC the layers it uses and exposes
# only its own include root. Sets MARLOW_LAYERS (the layers made) and
# MARLOW_QML_LAYERS (those that may hold QML types) in the caller.
function(marlow_add_layers src_dir)
  get_property(names GLOBAL PROPERTY MARLOW_LAYER_NAMES)
  set(made)
  set(qml)
  foreach(name IN LISTS names)
    marlow_layer_folder(${src_dir} ${name} folder)
    if(NOT IS_DIRECTORY ${folder})
      file(REMOVE ${MARLOW_LAYER_ROOTS}/${name}/${name})
      continue()
    endif()
    qt_add_library(marlow_${name} STATIC)
    file(MAKE_DIRECTORY ${MARLOW_LAYER_ROOTS}/${name})
    file(CREATE_LINK ${folder} ${MARLOW_LAYER_ROOTS}/${name}/${name} SYMBOLIC)
    target_include_directories(marlow_${name} PUBLIC ${MARLOW_LAYER_ROOTS}/${name})
    get_property(uses GLOBAL PROPERTY MARLOW_LAYER_USES_${name})
    foreach(used IN LISTS uses)
      if(TARGET marlow_${used})
        target_link_libraries(marlow_${name} PUBLIC marlow_${used})
      endif()
    endforeach()
    target_link_libraries(marlow_${name} PRIVATE marlow_warnings)
    list(APPEND made ${name})
    get_property(is_qml GLOBAL PROPERTY MARLOW_LAYER_QML_${name})
    if(is_qml)
      list(APPEND qml ${name})
    endif()
  endforeach()
  set(MARLOW_LAYERS ${made} PARENT_SCOPE)
  set(MARLOW_QML_LAYERS ${qml} PARENT_SCOPE)
endfunction()

# One library per folder: every source of marlow_<name> lies in its folder.
function(marlow_check_layer_sources src_dir)
  foreach(name IN LISTS ARGN)
    marlow_layer_folder(${src_dir} ${name} folder)
    get_target_property(sources marlow_${name} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX folder "${path}" NORMALIZE in_folder)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
      if(NOT in_folder AND NOT generated)
        message(FATAL_ERROR "marlow_${name} holds ${source}, which is not in ${folder}: "
                            "each folder is its own layer")
      endif()
    endforeach()
  endforeach()
endfunction()
