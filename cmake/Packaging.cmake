# A Debian package of both programs and their manual pages: `make package`, or
# `cpack -G DEB` in the build directory. The version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talverin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "talverin developers <talverin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word-list builder for text files, with a fast external line sort")
set(CPACK_PACKAGE_DESCRIPTION
  "talverin picks every word out of a text file with CR LF line ends, writes them\n"
  "lower-cased to an unsorted word file, has its sort command morvak sort it, and\n"
  "writes each distinct word once to the word list.\n"
  "morvak sorts text line files by their bytes in bounded memory, for inputs\n"
  "many times larger than memory.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "talverin developers <talverin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# Only what install() puts under the prefix goes in: the two programs and their pages.
find_program(TALVERIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALVERIN_PROGRAM_LINK_OPTIONS STREQUAL "-static")
  # Statically linked programs depend on no shared library.
elseif(TALVERIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TALVERIN_PROGRAM_LINK_OPTIONS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")  # the C++ runtime is linked in
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
