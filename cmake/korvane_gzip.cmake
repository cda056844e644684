# korvane_gzip(<target> <file>): compresses <file> (relative to the calling folder)
# into <name>.gz in the calling folder's build directory, as Debian wants its manual
# pages and changelogs: gzip -9n, best compression and no name or time stamp, so that
# the same file always gives the same bytes. <target> is built with everything else.
find_program(KORVANE_GZIP gzip REQUIRED)

function(korvane_gzip target file)
  get_filename_component(name "${file}" NAME)
  add_custom_command(
    OUTPUT ${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${name}
    COMMAND ${KORVANE_GZIP} -9nf ${name}
    DEPENDS ${file}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${name}.gz)
endfunction()
