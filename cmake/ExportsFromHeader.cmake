# exports_from_header(HEADER MACRO NAME): the functions that HEADER declares
# on lines starting with MACRO are a library's exports. They become the
# linker's version script NAME.map (everything else stays local, also the
# template instantiations that standard headers mark visible) and the export
# test's list NAME_exports.txt, in the current binary directory; the paths
# come back in NAME_VERSION_SCRIPT and NAME_EXPORT_LIST.
function(exports_from_header header macro name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} api_lines REGEX "^${macro} ")
  set(exports "")
  foreach(line ${api_lines})
    if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)\\(")
      list(APPEND exports ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN exports "; " export_items)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: @export_items@;\n  local: *;\n};\n" @ONLY)
  list(JOIN exports "\n" export_lines)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports.txt)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${export_lines}\n")
  set(${name}_VERSION_SCRIPT ${script} PARENT_SCOPE)
  set(${name}_EXPORT_LIST ${list_file} PARENT_SCOPE)
endfunction()
