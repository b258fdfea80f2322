# Installing the game: the programs a player uses under bin/, the build's data root
# under share/duelmoor/ (where an installed program looks for it, beside its bin
# folder), a desktop entry and its icon. CPack packs the same tree as a .deb:
#   cmake --build <build> -t package     or     cd <build> && cpack -G DEB
# Included by the top CMakeLists.txt once every folder is configured.
install(TARGETS duelmoor duelmoor-sim RUNTIME DESTINATION bin)
install(DIRECTORY ${DM_DATA_DIR}/ DESTINATION share/duelmoor)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/duelmoor.desktop DESTINATION share/applications)
install(FILES ${DM_ICON} DESTINATION share/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duelmoor)
set(CPACK_PACKAGE_VENDOR "The Duelmoor developers")
set(CPACK_PACKAGE_CONTACT "The Duelmoor developers <duelmoor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fantasy card-duel game")
set(CPACK_PACKAGE_DESCRIPTION
    "A fantasy card-duel game with a computer opponent of five strengths, a league campaign, a deck editor, hotseat and network duels.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY duelmoor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The library packages the programs link against, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL draws its message boxes with X11's core fonts, or through zenity.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base | zenity")
include(CPack)
