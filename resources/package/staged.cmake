# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files, before they become the package.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${stage}/${CPACK_QUILLON_BINDIR})
  message(FATAL_ERROR "no staged programs in ${stage}/${CPACK_QUILLON_BINDIR}")
endif()

# dh_strip's arguments: programs lose .comment and .note, shared libraries also every symbol not
# needed to link against them.
file(GLOB programs ${stage}/${CPACK_QUILLON_BINDIR}/*)
file(GLOB libraries ${stage}/${CPACK_QUILLON_LIBDIR}/*.so*)
foreach(kind programs libraries)
  set(arguments --remove-section=.comment --remove-section=.note)
  if(kind STREQUAL libraries)
    list(APPEND arguments --strip-unneeded)
  endif()
  foreach(file IN LISTS ${kind})
    if(IS_SYMLINK ${file})
      continue()
    endif()
    execute_process(COMMAND ${CPACK_QUILLON_STRIP} ${arguments} ${file} RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CPACK_QUILLON_STRIP} ${file}: ${error}")
    endif()
  endforeach()
endforeach()

# The workstation's settings file, a conffile: root's as unpacked, readable by all (it holds only
# comments then); postinst gives it to the group quillon, mode 640.
# (Copied, not installed: file(INSTALL) would put CPack's DESTDIR in front of the path again.)
function(stage_file from to)
  get_filename_component(folder ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${from} ${to})
  file(CHMOD ${to} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
stage_file(${CPACK_QUILLON_SETTINGS} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/etc/xdg/quillon/quillon.ini)

# What lintian is told of the program's pages; about the package, so it goes with it alone.
stage_file(${CPACK_QUILLON_LINTIAN_OVERRIDES} ${stage}/share/lintian/overrides/quillon)

# The changelog opens with this package's entry, its version and date as version.cmake worked them
# out, over the project's own entries; compressed as dpkg wants it (gzip -9n: no name, no time).
file(READ ${CPACK_QUILLON_CHANGELOG} releases)
# Written beside the staged tree, not into it.
set(changelog ${CPACK_TOPLEVEL_DIRECTORY}/changelog)
file(WRITE ${changelog} "quillon (${CPACK_DEBIAN_PACKAGE_VERSION}) unstable; urgency=medium

  * ${CPACK_QUILLON_PACKAGE_ORIGIN}

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_QUILLON_PACKAGE_DATE}

${releases}")
set(packaged ${stage}/${CPACK_QUILLON_DOCDIR}/changelog.gz)
execute_process(COMMAND gzip -9nc ${changelog} OUTPUT_FILE ${packaged} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${changelog} failed")
endif()
file(CHMOD ${packaged} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
