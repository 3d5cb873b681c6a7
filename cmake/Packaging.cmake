# A Debian package of what `cmake --install` puts in place: the program, its
# desktop entry, AppStream metainfo, icons, manual page, copyright and
# changelog. Build it with `cpack` in the build tree.
include("${PROJECT_SOURCE_DIR}/cmake/AppStreamText.cmake")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillora)
set(CPACK_PACKAGE_VENDOR "Corvinte Software")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The description software centres show, from the metainfo, in lines that fit
# a terminal (CPack adds the one leading space Debian's format wants).
file(READ "${QUILLORA_METAINFO}" metainfo)
quillora_appstream_element(description "${metainfo}" description)
quillora_appstream_lines(lines "${description}" WIDTH 78 GAP
    PARAGRAPH "" PARAGRAPH_REST "" ITEM " - " ITEM_REST "   ")
quillora_appstream_join(CPACK_PACKAGE_DESCRIPTION "${lines}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${QUILLORA_HOME_HOST}/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# What the package asks of the system, one entry a line. Depends: what the
# program cannot start without beyond the libraries it links, which
# dpkg-shlibdeps adds (the browser engine's helper process and the desktop's
# opener are started, never linked, so it cannot see them). Recommends: what
# a part of the program needs at run time and does without, saying so, when
# it is missing.
set(QUILLORA_DEB_DEPENDS
    "libqt6webenginecore6-bin"          # the engine's helper process
    "xdg-utils"                         # opens links and downloads in the desktop's programs
    "qpdf"                              # cuts the chosen pages out of a PDF printed to a file
)
set(QUILLORA_DEB_RECOMMENDS
    "fonts-liberation"                  # stands in for Arial and MS Sans Serif
    "qt6-gtk-platformtheme"             # the dark look, following a GTK dark theme
    # Previews load LibreOffice through LibreOfficeKit, which opens a
    # spreadsheet only with the window descriptions of the full Calc; the
    # -nogui packages conflict with these, so they are no alternative.
    "libreoffice-writer"                # previews of Word and RTF documents
    "libreoffice-calc"                  # previews of Excel documents
    "libreoffice-impress"               # previews of PowerPoint documents
    "bubblewrap"                        # the sandbox LibreOffice runs in
)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN QUILLORA_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN QUILLORA_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

include(CPack)
