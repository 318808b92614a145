# SPDX-License-Identifier: MIT
# Run by CPack on the staged package, before it is packed: the program loses the sections
# that a Debian package does not ship (the compiler's banner from the C run-time's start
# files, and .note), as Debian's own dh_strip removes them.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${CPACK_QUIVEL_STRIP} --remove-section=.comment --remove-section=.note
      --strip-unneeded ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
