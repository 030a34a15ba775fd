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

include(${PROJECT_SOURCE_DIR}/cmake/Notices.cmake)
quorvath_notices(web ${quorvath_site}/quorvath.wasm ${quorvath_site}/LICENSE.txt -Wl,--trace)

# The service worker last, when every file it keeps is there.
list(APPEND quorvath_site_files LICENSE.txt quorvath.js quorvath.wasm)
add_custom_command(TARGET quorvath POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSITE=${quorvath_site} "-DFILES=${quorvath_site_files}"
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/service-worker.js.in
          -P ${PROJECT_SOURCE_DIR}/cmake/ServiceWorker.cmake
  VERBATIM)
