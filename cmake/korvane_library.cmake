# The libraries of KORVANE and the arrows between them, declared in one place each.
#
# korvane_library(<name> [INTERFACE] FILES <file>... [USES <library>...]
#                 [EXTERNAL <target>...])
#
# FILES are the library's sources and headers, relative to the calling folder. USES
# names the libraries of KORVANE it may use: they are linked, and they are the only
# ones whose headers it may include. EXTERNAL names outside libraries it links
# (libarchive). When the tests are built (BUILD_TESTING), each static library is also
# linked alone into a shared object, <name>_links, that may leave no symbol undefined,
# so that a use of a library it does not name fails the build; like the layering test,
# that check is for developers, and a build without tests leaves it out.
# korvane_write_layering_table() writes every declaration down for the layering check.

set(CMAKE_POSITION_INDEPENDENT_CODE ON)

function(korvane_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "FILES;USES;EXTERNAL")
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_FILES})
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${arg_USES} ${arg_EXTERNAL})
  else()
    add_library(${name} STATIC ${arg_FILES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${arg_USES} ${arg_EXTERNAL})
    if(BUILD_TESTING)
      add_library(${name}_links SHARED "${PROJECT_SOURCE_DIR}/cmake/link_check.cc")
      target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
      target_link_options(${name}_links PRIVATE "LINKER:--no-undefined")
    endif()
  endif()

  korvane_record(${name} "${arg_USES}" "${arg_FILES}")
endfunction()

# Keeps what a target declares for the layering table; files relative to src/.
function(korvane_record name uses files)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(paths)
  foreach(file IN LISTS files)
    if(folder)
      list(APPEND paths "${folder}/${file}")
    else()
      list(APPEND paths "${file}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KORVANE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY KORVANE_USES_${name} "${uses}")
  set_property(GLOBAL PROPERTY KORVANE_FILES_${name} "${paths}")
endfunction()

# One line per library: its name, the libraries it uses and its files, separated by
# tabs, each list by ";".
function(korvane_write_layering_table path)
  get_property(libraries GLOBAL PROPERTY KORVANE_LIBRARIES)
  set(table "")
  foreach(name IN LISTS libraries)
    get_property(uses GLOBAL PROPERTY KORVANE_USES_${name})
    get_property(files GLOBAL PROPERTY KORVANE_FILES_${name})
    string(APPEND table "${name}\t${uses}\t${files}\n")
  endforeach()
  file(WRITE "${path}" "${table}")
endfunction()

# korvane_executable(<name> FILES <file>... USES <library>...): a program of KORVANE,
# declared like a library.
function(korvane_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;USES")
  add_executable(${name} ${arg_FILES})
  target_link_libraries(${name} PRIVATE ${arg_USES})
  # At the top of the build tree, where the scripts and the sysop look for it.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  korvane_record(${name} "${arg_USES}" "${arg_FILES}")
endfunction()

# korvane_library_files(<name> FILES <file>...): more files of a library declared
# elsewhere, from another folder (the program's folders make one library together).
function(korvane_library_files name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_sources(${name} PRIVATE ${arg_FILES})
  foreach(file IN LISTS arg_FILES)
    set_property(GLOBAL APPEND PROPERTY KORVANE_FILES_${name} "${folder}/${file}")
  endforeach()
endfunction()
