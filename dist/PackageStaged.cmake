# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): gives them
# the form Debian expects, which CMake's install does not. The program is stripped as Debian
# strips the programs it packages, also of the compiler's notes that a plain strip leaves; the
# folders, made under the umask of the one who builds, are opened to all as files are.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(program "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MORVIK_PROGRAM}")
execute_process(
  COMMAND "${CPACK_MORVIK_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${program}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_MORVIK_STRIP} could not strip ${program}: ${status}")
endif()

file(GLOB_RECURSE folders LIST_DIRECTORIES true "${staged}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
