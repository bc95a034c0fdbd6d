# The Debian package of the portable edition, made by CPack (scripts/package):
# the library, the headers, tvx with its man page and bash completion.
set(TVX_DEBIAN_PACKAGE_NAME tvx-didazo)
set(TVX_PACKAGE_MAINTAINER "tvx_didazo maintainers <maintainers@tvx-didazo.example.org>"
  CACHE STRING "Maintainer named in the Debian package")

# Debian keeps a package's copyright and changelog in /usr/share/doc/<package>/.
set(TVX_DEBIAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TVX_DEBIAN_PACKAGE_NAME})
set(TVX_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${TVX_DEBIAN_CHANGELOG}
  COMMAND sh -c "gzip -9n < '${TVX_PACKAGE_DIR}/changelog' > '${TVX_DEBIAN_CHANGELOG}'"
  DEPENDS ${TVX_PACKAGE_DIR}/changelog
  VERBATIM)
add_custom_target(tvx_changelog ALL DEPENDS ${TVX_DEBIAN_CHANGELOG})
install(FILES ${TVX_PACKAGE_DIR}/copyright ${TVX_DEBIAN_CHANGELOG}
  DESTINATION ${TVX_DEBIAN_DOC_DIR} COMPONENT runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TVX_DEBIAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tvx_didazo")
set(CPACK_PACKAGE_CONTACT "${TVX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Telugu text conversion between ten encodings")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TVX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line of the control file's description
# and this text, folded, below it.
set(CPACK_PACKAGE_DESCRIPTION "tvx_didazo converts Telugu text between ten encodings (Unicode,
romanised Telugu, ISO 15919 transliteration, 8-bit font glyph codes, keyboard
sequences, Braille and others) through one internal phonetic code, compares
Telugu strings in dictionary order and puts the names in English dates into
Telugu and back.

This package holds the shared and static library libtvx_didazo with its C
and C++ headers, pkg-config and CMake files, and the command-line tool tvx
with its manual page and bash completion.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shlibs file for libtvx_didazo.so.10, and the ldconfig trigger that
# brings the loader's cache up to date after install and removal.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TVX_PACKAGE_DIR}/triggers)
include(CPack)
