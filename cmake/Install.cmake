# Installing as a desktop app: the programs, their assets, the launcher entry, icons, AppStream
# metadata and the manual page; `cpack -G DEB` packages the same tree.
include(GNUInstallDirs)

set(VN_APP_ID io.github.voicenotes.VoiceNotes)
set(VN_HOMEPAGE "https://github.com/voicenotes/voicenotes" CACHE STRING
    "Project address shown in the package and the AppStream metadata")
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
vn_release_date(VN_RELEASE_DATE "%Y-%m-%d" ${CMAKE_SOURCE_DIR}/data/changelog.in)

install(TARGETS voicenotes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET voicenotes-speechd)
  install(TARGETS voicenotes-speechd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Its system service, not enabled; written at install time, when the prefix is known.
  install(CODE "
    set(VN_SPEECHD_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/voicenotes-speechd\")
    configure_file(\"${CMAKE_SOURCE_DIR}/data/voicenotes-speechd.service.in\"
                   \"${CMAKE_BINARY_DIR}/data/voicenotes-speechd.service\" @ONLY)")
  install(FILES ${CMAKE_BINARY_DIR}/data/voicenotes-speechd.service
          DESTINATION lib/systemd/system)
endif()
# The program looks for its assets in ../share/voicenotes from its own folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/voicenotes)

install(FILES ${CMAKE_SOURCE_DIR}/data/${VN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(${CMAKE_SOURCE_DIR}/data/${VN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/${VN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${VN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual page and package documentation, compressed as Debian expects them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(vn_doc_out ${CMAKE_BINARY_DIR}/data)
set(vn_manuals voicenotes.1 voicenotes-speechd.1)
set(vn_manuals_gz)
foreach(page ${vn_manuals})
  add_custom_command(
    OUTPUT ${vn_doc_out}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/data/${page} > ${vn_doc_out}/${page}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${page})
  list(APPEND vn_manuals_gz ${vn_doc_out}/${page}.gz)
endforeach()
# Made at build time from its inputs only, so a second build finds nothing to do.
add_custom_command(
  OUTPUT ${vn_doc_out}/changelog.gz
  BYPRODUCTS ${vn_doc_out}/changelog
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/data/changelog.in
          -DOUTPUT=${vn_doc_out}/changelog -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/Changelog.cmake
  COMMAND ${GZIP_PROGRAM} -9nc ${vn_doc_out}/changelog > ${vn_doc_out}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog.in ${CMAKE_SOURCE_DIR}/cmake/Changelog.cmake
          ${CMAKE_SOURCE_DIR}/cmake/ReleaseDate.cmake)
add_custom_target(vn_docs ALL DEPENDS ${vn_manuals_gz} ${vn_doc_out}/changelog.gz)
install(FILES ${vn_manuals_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${vn_doc_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: voicenotes_<version>_<arch>.deb. Library dependencies come from the programs'
# shared libraries; the offline recognizer's model and Qt's platform plugins are named here
# because no library link reveals them.
set(CPACK_PACKAGE_NAME voicenotes)
set(CPACK_PACKAGE_VENDOR "The voicenotes developers")
set(CPACK_PACKAGE_CONTACT "The voicenotes developers <voicenotes@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice notes in named, coloured categories")
set(CPACK_PACKAGE_DESCRIPTION
    "Dictate a note: press start, speak, press stop, and the transcript lands in an\n\
editable field. Notes live in named, coloured categories and can be edited,\n\
renamed, recoloured, deleted and shared as plain text. Speech is recognised\n\
offline on the computer, or by a cloud service with your own key. The\n\
interface is translated into 18 languages of a list of 43 (the others show\n\
English), and dictation works in 42 languages.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VN_HOMEPAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY voicenotes)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pocketsphinx-en-us, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
