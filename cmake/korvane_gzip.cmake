# korvane_gzip(<target> <file>): compresses <file> (relative to the calling folder, or
# an absolute path) into <name>.gz in the calling folder's build directory, as Debian wants its manual
# pages and changelogs: gzip -9n, best compression and no name or time stamp, so that
# the same file always gives the same bytes. <target> is built with everything else.
find_program(KORVANE_GZIP gzip REQUIRED)

function(korvane_gzip target file)
  get_filename_component(name "${file}" NAME)
  get_filename_component(source "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(
    OUTPUT ${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${name}
    COMMAND ${KORVANE_GZIP} -9nf ${name}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${name}.gz)
endfunction()
