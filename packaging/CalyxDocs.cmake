# What Debian and the desktops expect beside the programs: the copyright file
# and the changelog, manual pages, AppStream metadata, bash completion and
# the lintian overrides. Included by packaging/CMakeLists.txt once the
# package's name, version and contact are set.

set(CALYX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(CALYX_DOC_BUILD ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${CALYX_DOC_BUILD})

# The release date of the changelog, the manual pages and the AppStream
# release: SOURCE_DATE_EPOCH when set, else the date of the last commit, so
# that building the same sources again gives the same files.
set(CALYX_RELEASE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT CALYX_RELEASE_EPOCH)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE CALYX_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT CALYX_RELEASE_EPOCH MATCHES "^[0-9]+$")
  string(TIMESTAMP CALYX_RELEASE_EPOCH "%s" UTC)
endif()
set(calyx_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${CALYX_RELEASE_EPOCH})
string(TIMESTAMP CALYX_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP CALYX_RELEASE_DAY "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${calyx_saved_epoch}")

# Files compressed as Debian wants them: gzip -9, without name and time stamp.
set(calyx_docs)
function(calyx_gzip plain compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${plain} > ${compressed}
    DEPENDS ${plain}
    COMMENT "Compressing ${plain}")
  set(calyx_docs ${calyx_docs} ${compressed} PARENT_SCOPE)
endfunction()

# Licence and changelog (a native package: changelog.gz).
configure_file(copyright.in ${CALYX_DOC_BUILD}/copyright @ONLY)
configure_file(changelog.in ${CALYX_DOC_BUILD}/changelog @ONLY)
calyx_gzip(${CALYX_DOC_BUILD}/changelog ${CALYX_DOC_BUILD}/changelog.gz)
install(FILES ${CALYX_DOC_BUILD}/copyright ${CALYX_DOC_BUILD}/changelog.gz DESTINATION ${CALYX_DOC_DIR})

# Manual pages, from the scdoc sources in docs/man/, one per program built.
find_program(CALYX_SCDOC scdoc)
set(calyx_pages)
foreach(program calyx calyx-cli calyx-sim)
  if(TARGET ${program})
    list(APPEND calyx_pages ${program})
  endif()
endforeach()
if(calyx_pages AND NOT CALYX_SCDOC)
  message(WARNING "scdoc not found (scripts/install-deps installs it): the package gets no manual pages")
elseif(calyx_pages)
  foreach(page ${calyx_pages})
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1.scd)
    set(configured ${CALYX_DOC_BUILD}/${page}.1.scd)
    set(roff ${CALYX_DOC_BUILD}/${page}.1)
    configure_file(${source} ${configured} @ONLY)
    add_custom_command(OUTPUT ${roff}
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CALYX_RELEASE_EPOCH} ${CALYX_SCDOC} < ${configured} > ${roff}
      DEPENDS ${configured}
      COMMENT "Writing the manual page ${page}(1)")
    calyx_gzip(${roff} ${roff}.gz)
    install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()

if(TARGET calyx)
  configure_file(calyx.metainfo.xml.in ${CALYX_DOC_BUILD}/${CALYX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CALYX_DOC_BUILD}/${CALYX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

if(TARGET calyx-cli)
  install(FILES completion/calyx-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME calyx-cli)
endif()

# Tags lintian is told to accept, each under a comment with its reason
# (tests/package_test.sh refuses an override without one). Adding or
# removing the file changes the folder, which configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/lintian-overrides)
  install(FILES lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})
endif()

add_custom_target(calyx_docs ALL DEPENDS ${calyx_docs})
