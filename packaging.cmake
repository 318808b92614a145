# SPDX-License-Identifier: MIT
# The Debian package: cpack --preset package (after building the app preset).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quivel)
set(CPACK_PACKAGE_VENDOR "The QUIVEL developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morse code trainer: translate, hear, key and train")
# Lines of the extended description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "QUIVEL translates plain text to Morse code and back as you type, plays the
Morse as tones at the element length and pitch you choose, lets you key Morse
by hand on the keyboard, and trains your ear with a quiz of single characters.
QUIVEL Curso, beside it, is a Koch-method course for copying and sending Morse,
with speeds in words per minute and Farnsworth spacing, and WAV export.
Its texts are in Portuguese.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_QUIVEL_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts/strip-package.cmake)
set(QUIVEL_MAINTAINER "The QUIVEL developers <maintainers@quivel.example.org>" CACHE STRING
  "The package's maintainer")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUIVEL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
# The libraries come from the binary; the fonts the layout is drawn for and Qt's own texts
# in Portuguese are needed too; Wayland desktops need Qt's Wayland platform.
# libsndfile writes Opus only from 1.1 on, which shlibdeps cannot tell from the symbols; MP3
# is written through LAME (shlibdeps finds it too; named so the list reads whole).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n, libsndfile1 (>= 1.1.0), libmp3lame0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
