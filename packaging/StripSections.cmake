# SPDX-License-Identifier: Apache-2.0
# Run by CPack between staging the packages' files and packing them: removes the .comment and .note sections
# from every ELF file, as Debian's dh_strip does; CPack's own stripping leaves them (the compilers'
# identification, nothing that runs or debugging needs).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_KSS_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not remove the .comment and .note sections of ${file}")
    endif()
  endif()
endforeach()
