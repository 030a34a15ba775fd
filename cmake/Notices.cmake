# LICENSE.txt for a program linked from other projects' code: ours, then the notices that
# Debian's copyright files give for the very files the linker took in (scripts/notices reads
# the link's trace), and the record of the components for the release's bill of materials
# (components.json).
#   quorvath_notices(<windows|web> <program> <LICENSE.txt> <linker's trace option> [<option>...])
# The options after those go to scripts/notices.
function(quorvath_notices platform program licence trace_option)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(QUORVATH_SDL_SOURCE ${PROJECT_SOURCE_DIR}/build/sdl-source CACHE PATH
    "The Debian source of the SDL2 linked in (scripts/sdl-source), for its copyright file")
  set(notices ${PROJECT_SOURCE_DIR}/scripts/notices)
  set(trace ${PROJECT_BINARY_DIR}/quorvath.trace)
  target_link_options(quorvath PRIVATE ${trace_option})
  set_property(TARGET quorvath PROPERTY RULE_LAUNCH_LINK
    "${Python3_EXECUTABLE} ${notices} trace ${trace} --")
  add_custom_command(TARGET quorvath POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${notices} ${platform} --trace ${trace} --program ${program}
            --sdl-source ${QUORVATH_SDL_SOURCE} --source-root ${PROJECT_SOURCE_DIR}
            --licence ${licence} --record ${PROJECT_BINARY_DIR}/components.json ${ARGN}
    VERBATIM)
endfunction()
