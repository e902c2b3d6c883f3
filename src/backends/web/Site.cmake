# cmake -DSOURCE_DIR=... -DSITE_DIR=... -DIMAGES=... [-DURL=...] [-DPREVIEWS=TOOL]
#       [-DYEARS=...] [-DVIDEO_JS=FILE] -P Site.cmake
#
# Completes the page's folder of static files around newyear.js and
# newyear.wasm, which the link has put in SITE_DIR: index.html (with the
# public address URL, when given, in its link preview tags), a page of each
# year, YEAR/index.html, for link previews that name the year (YEARS: by
# default the build's year - 1 to + 10, and 2000; their pictures
# YEAR/preview.png are written by PREVIEWS, newyear-make-icons, when given),
# page.js, video.js (VIDEO_JS, the video maker, when given), the manifest,
# the images (IMAGES: SOURCE=NAME pairs, NAME relative to SITE_DIR), and
# sw.js, whose cache name is a hash of every file it caches, so that a new
# build replaces the cache.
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

# The years with pages of their own. The build's year follows
# SOURCE_DATE_EPOCH when it is set, so a rebuild of a release has the same pages.
if(NOT DEFINED YEARS)
  string(TIMESTAMP build_year "%Y" UTC)
  math(EXPR first "${build_year} - 1")
  math(EXPR last "${build_year} + 10")
  set(YEARS "")
  foreach(year RANGE ${first} ${last})
    list(APPEND YEARS ${year})
  endforeach()
  list(APPEND YEARS 2000)
endif()
list(SORT YEARS COMPARE NATURAL)
list(REMOVE_DUPLICATES YEARS)
list(JOIN YEARS " " NEWYEAR_WEB_YEARS)
if(PREVIEWS AND YEARS)
  execute_process(COMMAND ${PREVIEWS} --previews ${SITE_DIR} ${YEARS} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Site.cmake: ${PREVIEWS} --previews failed")
  endif()
endif()

# The page: the folder's own, which greets the coming year, and one per year.
# They differ only in their title, description and preview picture; a year's
# page names its year (data-year) and finds the rest of the folder one up.
set(NEWYEAR_WEB_ROOT "")
set(NEWYEAR_WEB_YEAR_ATTRIBUTE "")
set(NEWYEAR_WEB_TITLE "С новым годом!")
set(NEWYEAR_WEB_DESCRIPTION "Новогоднее поздравление на экране VGA: звёзды, кометы и надпись «С новым годом», написанная светящимся следом, как на ПК с DOS. Любая клавиша или долгое нажатие завершает показ.")
set(NEWYEAR_WEB_CARD_DESCRIPTION "Звёзды, кометы и надпись «С новым годом» светящимся следом, как на ПК с DOS.")
set(NEWYEAR_WEB_IMAGE "${URL}preview.png")
set(NEWYEAR_WEB_IMAGE_ALT "С новым 2000 годом, написанное на звёздном небе")
set(NEWYEAR_WEB_URL_TAGS "")
if(URL)
  set(NEWYEAR_WEB_URL_TAGS "<meta property=\"og:url\" content=\"${URL}\">\n")
endif()
configure_file(${SOURCE_DIR}/index.html ${SITE_DIR}/index.html @ONLY)
foreach(year IN LISTS YEARS)
  set(NEWYEAR_WEB_ROOT "../")
  set(NEWYEAR_WEB_YEAR_ATTRIBUTE " data-year=\"${year}\"")
  set(NEWYEAR_WEB_TITLE "С Новым ${year} годом!")
  set(NEWYEAR_WEB_DESCRIPTION "Новогоднее поздравление с ${year} годом на экране VGA: звёзды, кометы и надпись «С новым ${year} годом», написанная светящимся следом, как на ПК с DOS. Любая клавиша или долгое нажатие завершает показ.")
  set(NEWYEAR_WEB_CARD_DESCRIPTION "Звёзды, кометы и надпись «С новым ${year} годом» светящимся следом, как на ПК с DOS.")
  # Without the public address, named relative to the year's page.
  if(URL)
    set(NEWYEAR_WEB_IMAGE "${URL}${year}/preview.png")
  else()
    set(NEWYEAR_WEB_IMAGE "preview.png")
  endif()
  set(NEWYEAR_WEB_IMAGE_ALT "С новым ${year} годом, написанное на звёздном небе")
  set(NEWYEAR_WEB_URL_TAGS "")
  if(URL)
    set(NEWYEAR_WEB_URL_TAGS "<meta property=\"og:url\" content=\"${URL}${year}/\">\n")
  endif()
  configure_file(${SOURCE_DIR}/index.html ${SITE_DIR}/${year}/index.html @ONLY)
endforeach()

# newyear.js fetches newyear.wasm relative to the page; from a year's page it
# is one folder up, next to newyear.js itself.
file(READ ${SITE_DIR}/newyear.js program)
set(by_page "fetch(\"newyear.wasm\")")
set(by_script "fetch(new URL(\"newyear.wasm\",document.currentScript.src))")
string(FIND "${program}" "${by_page}" at)
if(at GREATER_EQUAL 0)
  string(REPLACE "${by_page}" "${by_script}" program "${program}")
  file(WRITE ${SITE_DIR}/newyear.js "${program}")
else()
  string(FIND "${program}" "${by_script}" at)
  if(at LESS 0)
    message(FATAL_ERROR "Site.cmake: newyear.js does not fetch newyear.wasm as expected")
  endif()
endif()

file(COPY_FILE ${SOURCE_DIR}/page.js ${SITE_DIR}/page.js ONLY_IF_DIFFERENT)
if(VIDEO_JS)
  file(COPY_FILE ${VIDEO_JS} ${SITE_DIR}/video.js ONLY_IF_DIFFERENT)
endif()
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
# address, which is where visitors come. The preview images (for link
# previews) and the large icons (for installing) stay out; the pages of the
# years and the video maker are cached when first fetched (sw.js).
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
