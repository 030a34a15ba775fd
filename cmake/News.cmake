# The releases of NEWS.md as AppStream's <releases> (QUORVATH_APPSTREAM_RELEASES), so that
# software centres show the text that the news give, and the newest release's date
# (QUORVATH_RELEASE_DATE) for the manual page. NEWS.md is read in the form it keeps: a
# heading "## <version> (<yyyy-mm-dd>)" for each release, the newest first, then
# paragraphs and lists of "- " items, continued on lines indented by two spaces, with
# `code` in them; other headings of that level, and what follows them, are left out. Its
# newest release must be the project's version.

set(news ${PROJECT_SOURCE_DIR}/NEWS.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
file(READ ${news} text)
# CMake's list characters stand aside while the text is cut into lines, so that none is
# cut or joined by them.
string(REPLACE ";" "@semicolon@" text "${text}")
string(REPLACE "[" "@opening@" text "${text}")
string(REPLACE "]" "@closing@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
# A line's text as XML: its own characters escaped, code marked and the list characters
# back.
macro(as_xml line)
  string(REPLACE "&" "&amp;" xml_line "${line}")
  string(REPLACE "<" "&lt;" xml_line "${xml_line}")
  string(REPLACE ">" "&gt;" xml_line "${xml_line}")
  string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" xml_line "${xml_line}")
  string(REPLACE "@semicolon@" ";" xml_line "${xml_line}")
  string(REPLACE "@opening@" "[" xml_line "${xml_line}")
  string(REPLACE "@closing@" "]" xml_line "${xml_line}")
endmacro()

set(xml "")
# What is open: nothing, a paragraph or a list item, and the release's version.
set(block "")
set(release "")
set(newest "")
macro(close_block)
  if(block STREQUAL "p")
    string(APPEND xml "</p>\n")
  elseif(block STREQUAL "li")
    string(APPEND xml "</li>\n        </ul>\n")
  endif()
  set(block "")
endmacro()
macro(close_release)
  close_block()
  if(NOT release STREQUAL "")
    string(APPEND xml "      </description>\n    </release>\n")
  endif()
  set(release "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    close_release()
    set(release ${CMAKE_MATCH_1})
    if(newest STREQUAL "")
      set(newest ${release})
      set(QUORVATH_RELEASE_DATE ${CMAKE_MATCH_2})
    endif()
    string(APPEND xml "    <release version=\"${release}\" date=\"${CMAKE_MATCH_2}\">\n"
                      "      <description>\n")
  elseif(line MATCHES "^## ")
    # Another heading of that level, such as news not yet released: none of a release's.
    close_release()
  elseif(line MATCHES "^#" OR release STREQUAL "")
    # The title and what the file says of itself.
  elseif(line STREQUAL "")
    if(block STREQUAL "p")
      close_block()
    endif()
  elseif(line MATCHES "^- (.*)")
    if(block STREQUAL "li")
      string(APPEND xml "</li>\n")
    else()
      close_block()
      string(APPEND xml "        <ul>\n")
    endif()
    as_xml("${CMAKE_MATCH_1}")
    string(APPEND xml "          <li>${xml_line}")
    set(block "li")
  elseif(line MATCHES "^  +(.*)" AND block STREQUAL "li")
    as_xml("${CMAKE_MATCH_1}")
    string(APPEND xml " ${xml_line}")
  elseif(block STREQUAL "p")
    as_xml("${line}")
    string(APPEND xml " ${xml_line}")
  else()
    close_block()
    as_xml("${line}")
    string(APPEND xml "        <p>${xml_line}")
    set(block "p")
  endif()
endforeach()
close_release()

if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md's newest release is \"${newest}\", not ${PROJECT_VERSION}: "
                      "a heading \"## ${PROJECT_VERSION} (<yyyy-mm-dd>)\" with its news goes first")
endif()
set(QUORVATH_APPSTREAM_RELEASES "${xml}")
