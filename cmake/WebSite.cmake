# The static site of the web build in build/web/site: the page and Emscripten's quorvath.js
# and quorvath.wasm, the web app manifest with the icon, LICENSE.txt with the notice of
# everything linked into the wasm, and the service worker that keeps the site offline.

set(quorvath_site ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(quorvath_site_files index.html manifest.webmanifest quorvath-256.png quorvath.svg)
add_custom_command(TARGET quorvath POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html
          ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest
          ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath-256.png
          ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath.svg ${quorvath_site}
  VERBATIM)

# LICENSE.txt: ours, then the notices of what the linker took in (scripts/notices reads its
# trace), each from Debian's copyright file of that code; and the record of the components
# for the release's bill of materials.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORVATH_SDL_SOURCE ${PROJECT_SOURCE_DIR}/build/sdl-source CACHE PATH
  "The Debian source of the SDL2 linked in (scripts/sdl-source), for its copyright file")
set(quorvath_notices ${PROJECT_SOURCE_DIR}/scripts/notices)
target_link_options(quorvath PRIVATE -Wl,--trace)
set_property(TARGET quorvath PROPERTY RULE_LAUNCH_LINK
  "${Python3_EXECUTABLE} ${quorvath_notices} trace ${PROJECT_BINARY_DIR}/quorvath.trace --")
add_custom_command(TARGET quorvath POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${quorvath_notices} web --trace ${PROJECT_BINARY_DIR}/quorvath.trace
          --program ${quorvath_site}/quorvath.wasm --sdl-source ${QUORVATH_SDL_SOURCE}
          --source-root ${PROJECT_SOURCE_DIR} --licence ${quorvath_site}/LICENSE.txt
          --record ${PROJECT_BINARY_DIR}/components.json
  VERBATIM)

# The service worker last, when every file it keeps is there.
list(APPEND quorvath_site_files LICENSE.txt quorvath.js quorvath.wasm)
add_custom_command(TARGET quorvath POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSITE=${quorvath_site} "-DFILES=${quorvath_site_files}"
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/service-worker.js.in
          -P ${PROJECT_SOURCE_DIR}/cmake/ServiceWorker.cmake
  VERBATIM)
