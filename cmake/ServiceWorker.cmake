# cmake -DSITE=<folder> -DFILES=<names> -DTEMPLATE=<service-worker.js.in> -P ServiceWorker.cmake
# Writes SITE/service-worker.js: the template with the site's files and a cache name taken
# from their content, so that each release's worker keeps its files under a name of its own.
set(digests "")
set(quoted "\"./\"")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${digest}  ${file}\n")
  string(APPEND quoted ", \"${file}\"")
endforeach()
string(SHA256 hash "${digests}")
string(SUBSTRING ${hash} 0 16 QUORVATH_SITE_HASH)
set(QUORVATH_SITE_FILES ${quoted})
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
