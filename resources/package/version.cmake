# The Debian version of a package made from a source tree. apt takes a package of the installed
# version for the installed one ("already the newest version"), leaving the old programs and
# maintainer scripts in place, so each package of a changed tree must carry a higher version:
#  - a clone with its whole history, as committed: the project's version followed by the number
#    of commits, 0.1.412, dated by the last commit;
#  - with changes not committed yet: that followed by the time the package is made,
#    0.1.412+20261216140501: after the committed tree's, before the next commit's;
#  - a tree without its history (an exported tree, a shallow clone, no git): the project's
#    version, 0 and the time the package is made, 0.1.0+20261216140501: each after the last, all
#    before any counted one.
# Times are UTC; SOURCE_DATE_EPOCH, when set, stands for "now", as reproducible builds set it.
#
# Read by CPack (CPACK_PROJECT_CONFIG_FILE) before it makes the package, with the source tree in
# CPACK_QUILLON_SOURCE_DIR; run on its own it prints the version of a tree:
#   cmake -DSOURCE_DIR=TREE -DPROJECT_VERSION=0.1 -P resources/package/version.cmake

# Sets QUILLON_PACKAGE_VERSION, QUILLON_PACKAGE_DATE (as a changelog dates its entries) and
# QUILLON_PACKAGE_ORIGIN (what the tree was, for the changelog) in the caller's scope.
function(quillon_package_version source project_version)
  set(count)
  set(changes)
  find_program(GIT git)
  if(GIT)
    # The tree's own repository only: an exported tree may lie inside another one (a home kept
    # in git). Read-only questions, so a tree of another owner is asked all the same.
    set(git ${GIT} -c safe.directory=* --no-optional-locks -C ${source})
    execute_process(COMMAND ${git} rev-parse --show-toplevel --is-shallow-repository
      OUTPUT_VARIABLE answer RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" answer "${answer}")
    list(LENGTH answer answers)
    if(NOT failed AND answers EQUAL 2)
      list(GET answer 0 top)
      list(GET answer 1 shallow)
      file(REAL_PATH ${top} top)
      file(REAL_PATH ${source} tree)
      if(top STREQUAL tree AND shallow STREQUAL "false")
        execute_process(COMMAND ${git} rev-list --count HEAD
          OUTPUT_VARIABLE count RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${git} log -1 --format=%ct%n%h
          OUTPUT_VARIABLE commit RESULT_VARIABLE failed_log ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${git} status --porcelain
          OUTPUT_VARIABLE changes RESULT_VARIABLE failed_status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(failed OR failed_log OR failed_status OR NOT count MATCHES "^[0-9]+$")
          set(count)
        endif()
      endif()
    endif()
  endif()

  set(format "%a, %d %b %Y %H:%M:%S +0000")
  string(TIMESTAMP now_stamp "%Y%m%d%H%M%S" UTC)
  string(TIMESTAMP now_date "${format}" UTC)
  string(LENGTH "${count}" counted)
  string(LENGTH "${changes}" changed)
  if(counted GREATER 0)
    string(REPLACE "\n" ";" commit "${commit}")
    list(GET commit 0 commit_time)
    list(GET commit 1 commit_hash)
    if(changed EQUAL 0)
      # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set: the commit's time.
      set(saved "$ENV{SOURCE_DATE_EPOCH}")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
      string(TIMESTAMP date "${format}" UTC)
      set(ENV{SOURCE_DATE_EPOCH} "${saved}")
      set(version ${project_version}.${count})
      set(origin "Built from commit ${commit_hash}, the tree's commit number ${count}.")
    else()
      set(version ${project_version}.${count}+${now_stamp})
      set(date "${now_date}")
      set(origin "Built from commit ${commit_hash} with changes not committed.")
    endif()
  else()
    set(version ${project_version}.0+${now_stamp})
    set(date "${now_date}")
    set(origin "Built from a source tree without its history.")
  endif()
  set(QUILLON_PACKAGE_VERSION ${version} PARENT_SCOPE)
  set(QUILLON_PACKAGE_DATE "${date}" PARENT_SCOPE)
  set(QUILLON_PACKAGE_ORIGIN "${origin}" PARENT_SCOPE)
endfunction()

if(DEFINED CPACK_QUILLON_SOURCE_DIR)
  quillon_package_version(${CPACK_QUILLON_SOURCE_DIR} ${CPACK_QUILLON_PROJECT_VERSION})
  set(CPACK_PACKAGE_VERSION ${QUILLON_PACKAGE_VERSION})
  set(CPACK_DEBIAN_PACKAGE_VERSION ${QUILLON_PACKAGE_VERSION})
  # For the changelog's entry of this package (staged.cmake).
  set(CPACK_QUILLON_PACKAGE_DATE "${QUILLON_PACKAGE_DATE}")
  set(CPACK_QUILLON_PACKAGE_ORIGIN "${QUILLON_PACKAGE_ORIGIN}")
elseif(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED SOURCE_DIR OR NOT DEFINED PROJECT_VERSION)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=TREE -DPROJECT_VERSION=X.Y -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  quillon_package_version(${SOURCE_DIR} ${PROJECT_VERSION})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${QUILLON_PACKAGE_VERSION}")
endif()
