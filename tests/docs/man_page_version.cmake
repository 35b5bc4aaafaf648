# Fails unless the manual page's title line names the version project() sets:
# the page is kept as written in the sources, readable with man -l, so its
# number is held to the build's here.
#
#   cmake -DPAGE=docs/tarvo.1 -DVERSION=1.0 -P man_page_version.cmake
file(STRINGS "${PAGE}" title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT title MATCHES "\"tarvo ([^\"]*)\"")
  message(FATAL_ERROR "${PAGE}: no \"tarvo VERSION\" in its .TH line: ${title}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${PAGE}: .TH names tarvo ${CMAKE_MATCH_1}, project() sets ${VERSION}")
endif()
