# The metainfo's text as the package's description and changelog read it.
# Run with -DSOURCE_DIR=<project>; with -DREFUSE=<case> it is given a
# metainfo that must stop it, and the test expects its message.
include("${SOURCE_DIR}/cmake/AppStreamText.cmake")

function(expect_equal what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what}:\n--- got ---\n${actual}\n--- expected ---\n${expected}")
    endif()
endfunction()

function(lines_of out markup)
    quillora_appstream_lines(lines "${markup}" ${ARGN})
    quillora_appstream_join(text "${lines}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(DEFINED REFUSE)
    set(cases
        "link|<p>see <a href=\"x\">this</a></p>"
        "bare_ampersand|<p>this & that</p>"
        "heading|<h1>Title</h1>"
        "unclosed|<p>no end"
        "item_outside|<ul><p>x</p></ul>")
    foreach(case IN LISTS cases)
        string(REGEX REPLACE "\\|.*" "" name "${case}")
        if(name STREQUAL REFUSE)
            string(REGEX REPLACE "^[^|]*\\|" "" markup "${case}")
            lines_of(text "${markup}" WIDTH 79 PARAGRAPH "" PARAGRAPH_REST "" ITEM "- " ITEM_REST "  ")
            message(FATAL_ERROR "accepted: ${text}")
        endif()
    endforeach()
    if(REFUSE STREQUAL "reference")
        # Apart from the list above, which its semicolon would split.
        lines_of(text "<p>&#169\; Corvinte</p>" WIDTH 79 PARAGRAPH "" PARAGRAPH_REST "" ITEM "" ITEM_REST "")
        message(FATAL_ERROR "accepted: ${text}")
    elseif(REFUSE STREQUAL "no_date")
        quillora_write_debian_changelog("${WORK_DIR}/changelog" "<releases><release version=\"1.0\"/></releases>"
            PACKAGE quillora MAINTAINER "M <m@example.org>" DISTRIBUTION stable)
    elseif(REFUSE STREQUAL "bad_date")
        quillora_write_debian_changelog("${WORK_DIR}/changelog"
            "<releases><release version=\"1.0\" date=\"2026-13-01\"/></releases>"
            PACKAGE quillora MAINTAINER "M <m@example.org>" DISTRIBUTION stable)
    endif()
    message(FATAL_ERROR "no refusal case ${REFUSE}")
endif()

# Characters that CMake's lists would split or join on, entities and inline
# markup all come through as written.
lines_of(text "<p>a; b [c &amp; d &lt;e&gt; &quot;f&quot; <em>g</em> <code>h]</code></p>"
    WIDTH 79 PARAGRAPH "" PARAGRAPH_REST "" ITEM "" ITEM_REST "")
expect_equal("special characters" "${text}" "a; b [c & d <e> \"f\" g h]\n")

# Paragraphs and lists, wrapped within the width, with their prefixes; a word
# longer than a line keeps a line of its own.
set(markup "
    <p>Quillora finds documents of one kind on the web. Type a few keywords and press Go.</p>
    <ul>
      <li>One item.</li>
      <li>A longer item that cannot fit on one line of forty characters at all.</li>
    </ul>
    <p>https://www.example.org/a/very/long/address/that/fits/no/line</p>")
lines_of(text "${markup}" WIDTH 40 GAP PARAGRAPH "" PARAGRAPH_REST "" ITEM " - " ITEM_REST "   ")
expect_equal("wrapped description" "${text}" "\
Quillora finds documents of one kind on
the web. Type a few keywords and press
Go.

 - One item.
 - A longer item that cannot fit on one
   line of forty characters at all.

https://www.example.org/a/very/long/address/that/fits/no/line
")

# A changelog entry per release, newest first as listed, with the weekday of
# each date; a release without notes still has one line.
set(xml "<component><releases>
    <release version=\"2.0\" date=\"2024-02-29\">
      <description><p>Second; with <em>more</em>.</p><ul><li>Item one.</li></ul></description>
    </release>
    <release version=\"1.0\" date=\"1999-12-31\"/>
  </releases></component>")
quillora_write_debian_changelog("${WORK_DIR}/changelog" "${xml}"
    PACKAGE quillora MAINTAINER "Corvinte Software <support@corvinte.example>" DISTRIBUTION stable)
file(READ "${WORK_DIR}/changelog" text)
expect_equal("changelog" "${text}" "\
quillora (2.0) stable; urgency=medium

  * Second; with more.
    - Item one.

 -- Corvinte Software <support@corvinte.example>  Thu, 29 Feb 2024 00:00:00 +0000

quillora (1.0) stable; urgency=medium

  * Release 1.0.

 -- Corvinte Software <support@corvinte.example>  Fri, 31 Dec 1999 00:00:00 +0000
")
