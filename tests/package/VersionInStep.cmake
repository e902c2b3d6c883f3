# cmake -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P VersionInStep.cmake
# Fails, naming each file, where a copy of the version differs from VERSION.
# A file that CMake configures may say @PROJECT_VERSION@ instead.
set(problems "")

# debian/changelog: the newest entry's heading, "newyear-show (X.Y.Z) ...".
# A native package's version is the project's version as it is.
file(STRINGS "${SOURCE_DIR}/debian/changelog" heading LIMIT_COUNT 1)
if(heading MATCHES "^newyear-show \\(([^)]+)\\) ")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(APPEND problems "debian/changelog: ${CMAKE_MATCH_1}\n")
  endif()
else()
  string(APPEND problems "debian/changelog: no 'newyear-show (VERSION)' heading in '${heading}'\n")
endif()

# Manual pages: .TH NAME SECTION DATE "newyear-show X.Y.Z" ...
file(GLOB pages "${SOURCE_DIR}/data/man/*.[1-9]")
if(NOT pages)
  string(APPEND problems "data/man: no manual pages\n")
endif()
foreach(page IN LISTS pages)
  file(STRINGS "${page}" th REGEX "^\\.TH " LIMIT_COUNT 1)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${page}")
  if(th MATCHES "\"newyear-show ([^\"]+)\"")
    if(NOT CMAKE_MATCH_1 STREQUAL VERSION AND NOT CMAKE_MATCH_1 STREQUAL "@PROJECT_VERSION@")
      string(APPEND problems "${name}: ${CMAKE_MATCH_1}\n")
    endif()
  else()
    string(APPEND problems "${name}: no \"newyear-show VERSION\" in its .TH line '${th}'\n")
  endif()
endforeach()

# AppStream metainfo, where there is one: the newest release (listed first).
file(GLOB_RECURSE metainfos "${SOURCE_DIR}/data/*.metainfo.xml" "${SOURCE_DIR}/data/*.metainfo.xml.in")
foreach(metainfo IN LISTS metainfos)
  file(READ "${metainfo}" xml)
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${metainfo}")
  if(xml MATCHES "<release [^>]*version=\"([^\"]+)\"")
    if(NOT CMAKE_MATCH_1 STREQUAL VERSION AND NOT CMAKE_MATCH_1 STREQUAL "@PROJECT_VERSION@")
      string(APPEND problems "${name}: newest release ${CMAKE_MATCH_1}\n")
    endif()
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "not the project version ${VERSION}:\n${problems}")
endif()
list(LENGTH pages page_count)
list(LENGTH metainfos metainfo_count)
message(STATUS "${VERSION} in debian/changelog, ${page_count} manual pages and ${metainfo_count} metainfo files")
