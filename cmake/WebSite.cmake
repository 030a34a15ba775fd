# The static site of the web build in build/web/site: the page and Emscripten's quorvath.js
# (the wasm inside), the web app manifest with the icon, LICENSE.txt with the notice of
# everything linked into the program, and the service worker that keeps the site offline.
# The page, the manifest, the icons and the worker are outputs of their own sources, so an
# edit of any of them reaches the site without a link.

set(quorvath_site ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(quorvath_site_sources web/index.html web/manifest.webmanifest
    packaging/icons/quorvath-256.png packaging/icons/quorvath.svg)
set(quorvath_site_files "")
set(quorvath_site_copies "")
foreach(source IN LISTS quorvath_site_sources)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${quorvath_site}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${quorvath_site}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND quorvath_site_files ${name})
  list(APPEND quorvath_site_copies ${quorvath_site}/${name})
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/Notices.cmake)
quorvath_notices(web ${quorvath_site}/quorvath.js ${quorvath_site}/LICENSE.txt -Wl,--trace)

# The worker names every other file of the site and their content, so it is made again
# whenever any of them changes; the program's target stands for quorvath.js and
# LICENSE.txt, which its link writes.
list(APPEND quorvath_site_files LICENSE.txt quorvath.js)
add_custom_command(OUTPUT ${quorvath_site}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${quorvath_site} "-DFILES=${quorvath_site_files}"
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/service-worker.js.in
          -P ${PROJECT_SOURCE_DIR}/cmake/ServiceWorker.cmake
  DEPENDS quorvath ${quorvath_site_copies} ${PROJECT_SOURCE_DIR}/web/service-worker.js.in
          ${PROJECT_SOURCE_DIR}/cmake/ServiceWorker.cmake
  VERBATIM)
add_custom_target(quorvath_site ALL DEPENDS ${quorvath_site_copies}
                  ${quorvath_site}/service-worker.js)
