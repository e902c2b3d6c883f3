# cmake -DSOURCE_DIR=... -DSITE_DIR=... -DIMAGES=... [-DURL=...] -P Site.cmake
#
# Completes the page's folder of static files around newyear.js and
# newyear.wasm, which the link has put in SITE_DIR: index.html (with the
# public address URL, when given, in its link preview tags), page.js, the
# manifest, the images (IMAGES: SOURCE=NAME pairs, NAME relative to
# SITE_DIR), and sw.js, whose cache name is a hash of every file it caches,
# so that a new build replaces the cache.
foreach(setting SOURCE_DIR SITE_DIR IMAGES)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "Site.cmake: ${setting} is not set")
  endif()
endforeach()

# Crawlers of link previews want absolute addresses; without URL the preview
# image is named relative to the page.
if(URL AND NOT URL MATCHES "/$")
  string(APPEND URL "/")
endif()
set(NEWYEAR_WEB_URL "${URL}")
set(NEWYEAR_WEB_URL_TAGS "")
if(URL)
  set(NEWYEAR_WEB_URL_TAGS "<meta property=\"og:url\" content=\"${URL}\">\n")
endif()
configure_file(${SOURCE_DIR}/index.html ${SITE_DIR}/index.html @ONLY)
file(COPY_FILE ${SOURCE_DIR}/page.js ${SITE_DIR}/page.js ONLY_IF_DIFFERENT)
file(COPY_FILE ${SOURCE_DIR}/manifest.webmanifest ${SITE_DIR}/manifest.webmanifest ONLY_IF_DIFFERENT)
foreach(pair IN LISTS IMAGES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  get_filename_component(dir ${SITE_DIR}/${to} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${from} ${SITE_DIR}/${to} ONLY_IF_DIFFERENT)
endforeach()

# The linker marks newyear.wasm executable; it is a file to serve like the rest.
file(CHMOD ${SITE_DIR}/newyear.wasm PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# What a visit needs, offline too; the page is cached under the folder's
# address, which is where visitors come. The preview image (for link
# previews) and the large icons (for installing) stay out.
set(cached
  index.html page.js newyear.js newyear.wasm manifest.webmanifest icons/favicon-16.png icons/favicon-32.png)
set(listing "")
set(quoted "")
foreach(file IN LISTS cached)
  if(NOT EXISTS ${SITE_DIR}/${file})
    message(FATAL_ERROR "Site.cmake: ${SITE_DIR}/${file} is missing")
  endif()
  file(SHA256 ${SITE_DIR}/${file} sum)
  string(APPEND listing "${sum}  ${file}\n")
  if(file STREQUAL "index.html")
    set(file "./")
  endif()
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 hash "${listing}")
string(SUBSTRING ${hash} 0 16 NEWYEAR_WEB_CACHE_HASH)
list(JOIN quoted ", " NEWYEAR_WEB_CACHED_FILES)
configure_file(${SOURCE_DIR}/sw.js.in ${SITE_DIR}/sw.js @ONLY)
