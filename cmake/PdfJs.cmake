# PDF.js, which the document viewer is built on, as npm installed it from the
# registry (scripts/setup runs npm ci, pinned by package-lock.json): where it
# is, its version, and its licences as paragraphs of the package's copyright
# file, taken from the files it ships.
set(QUILLORA_PDFJS_DIR "${PROJECT_SOURCE_DIR}/node_modules/pdfjs-dist" CACHE PATH
    "Where npm installed pdfjs-dist (scripts/setup runs npm ci)")
if(NOT EXISTS "${QUILLORA_PDFJS_DIR}/legacy/build/pdf.mjs")
    message(FATAL_ERROR "PDF.js is not installed in ${QUILLORA_PDFJS_DIR}: run scripts/setup "
        "(or npm ci --omit=optional in ${PROJECT_SOURCE_DIR}) first.")
endif()
file(READ "${QUILLORA_PDFJS_DIR}/package.json" _pdfjs_package)
string(JSON QUILLORA_PDFJS_VERSION GET "${_pdfjs_package}" version)

# A licence text as the body of a copyright-format paragraph: each line
# indented by one space, an empty line as " .", a prefix on each line gone.
function(_quillora_licence_body out file prefix)
    file(STRINGS "${file}" lines)
    set(body "")
    foreach(line IN LISTS lines)
        if(prefix)
            string(REGEX REPLACE "^${prefix}" "" line "${line}")
        endif()
        string(REPLACE "\t" "    " line "${line}")
        string(REGEX REPLACE "[ ]+$" "" line "${line}")
        string(STRIP "${line}" stripped)
        if(stripped STREQUAL "" OR stripped MATCHES "^-+$")
            string(APPEND body "\n .")
        else()
            string(APPEND body "\n ${line}")
        endif()
    endforeach()
    string(REGEX REPLACE "(\n \\.)+" "\n ." body "${body}")
    string(REGEX REPLACE "^(\n \\.)+" "" body "${body}")
    string(REGEX REPLACE "(\n \\.)+$" "" body "${body}")
    set(${out} "${body}" PARENT_SCOPE)
endfunction()

_quillora_licence_body(_foxit "${QUILLORA_PDFJS_DIR}/standard_fonts/LICENSE_FOXIT" "// ?")
_quillora_licence_body(_liberation "${QUILLORA_PDFJS_DIR}/standard_fonts/LICENSE_LIBERATION" "")
_quillora_licence_body(_cmaps "${QUILLORA_PDFJS_DIR}/cmaps/LICENSE" "%%Copyright: ?")
set(QUILLORA_PDFJS_COPYRIGHT "Files: node_modules/pdfjs-dist/*
Copyright: Mozilla Foundation and the PDF.js contributors
License: Apache-2.0
Comment: PDF.js ${QUILLORA_PDFJS_VERSION} (the npm package pdfjs-dist), built into the program
 for its document viewer: the library, its worker and its viewer components.

Files: node_modules/pdfjs-dist/standard_fonts/Foxit*
Copyright: 2014 PDFium Authors
License: BSD-3-Clause-PDFium

Files: node_modules/pdfjs-dist/standard_fonts/Liberation*
Copyright: 2010 Google Corporation
 2012 Red Hat, Inc.
License: OFL-1.1

Files: node_modules/pdfjs-dist/cmaps/*
Copyright: 1990-2009 Adobe Systems Incorporated
License: BSD-3-Clause-Adobe

License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the \"License\"); you may not
 use PDF.js except in compliance with the License.
 .
 On Debian systems, the complete text of the Apache License, Version 2.0, can
 be found in \"/usr/share/common-licenses/Apache-2.0\".

License: BSD-3-Clause-PDFium${_foxit}

License: OFL-1.1${_liberation}

License: BSD-3-Clause-Adobe${_cmaps}")
