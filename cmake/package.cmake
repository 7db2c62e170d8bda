# The installed game, in Debian's games layout: the program in games/, everything it loads in
# share/games/gullstrike (which the program finds from its own folder), the desktop entry, icons,
# AppStream metainfo, man page and Debian's copyright and changelog. `--target package` makes the
# .deb from the same rules.
include(GNUInstallDirs)
set(GULL_INSTALL_ROOT ${CMAKE_INSTALL_DATAROOTDIR}/games/gullstrike)
set(GULL_CONTACT "gullstrike@users.noreply.github.com")
set(GULL_APP_ID io.github.gullstrike.Gullstrike)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS gullstrike RUNTIME DESTINATION games)
# The credits' heading opens the README while the project has no home page.
install(FILES README.md DESTINATION ${GULL_INSTALL_ROOT})
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${GULL_INSTALL_ROOT}/assets PATTERN icons EXCLUDE)
# The shipped settings: each player's first own file is a copy of them.
install(FILES data/settings.json DESTINATION ${GULL_INSTALL_ROOT}/data)
foreach(size 32 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/assets/icons/${size}x${size}/gullstrike.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

configure_file(${packaging}/${GULL_APP_ID}.metainfo.xml ${generated}/${GULL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${GULL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Debian wants manual pages and changelogs compressed, reproducibly (no name, no time stamp).
configure_file(${packaging}/gullstrike.6 ${generated}/gullstrike.6 @ONLY)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
foreach(page gullstrike.6 changelog)
  add_custom_command(OUTPUT ${generated}/${page}.gz
                     COMMAND gzip -9nc ${generated}/${page} > ${generated}/${page}.gz
                     DEPENDS ${generated}/${page})
endforeach()
add_custom_target(packaging_pages ALL DEPENDS ${generated}/gullstrike.6.gz ${generated}/changelog.gz)
install(FILES ${generated}/gullstrike.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file carries the bundled font's own notice and licence, as its Debian package gives them.
set(font_copyright /usr/share/doc/fonts-leckerli-one/copyright)
file(READ ${font_copyright} font_text)
string(REGEX MATCH "Copyright: [^\n]*\nLicense: OFL-1.1\n( [^\n]*\n)+" FONT_PARAGRAPH "${font_text}")
if(NOT FONT_PARAGRAPH)
  message(FATAL_ERROR "${font_copyright} holds no OFL-1.1 paragraph for the bundled font")
endif()
string(REGEX REPLACE "\n$" "" FONT_PARAGRAPH "${FONT_PARAGRAPH}")
configure_file(${packaging}/copyright.in ${generated}/copyright @ONLY)
install(FILES ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry names the installed program by its full path, known only at install time.
configure_file(cmake/install_game.cmake.in ${CMAKE_BINARY_DIR}/install_game.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/install_game.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gullstrike)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME gullstrike)  # replaced by Debian's own name below
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # gullstrike_<version>_<arch>.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed under DESTDIR with the real prefix, so the desktop entry names /usr/games/gullstrike.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Gullstrike developers <${GULL_CONTACT}>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack indents the lines after the first itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "turn-based artillery on a destructible island
Four pirates fight on an island that every shot carves away, with a rifle,
a charged grenade launcher and a chainsaw, while the sea rises and a kraken
eats whoever falls in. Two players share the keyboard or take a gamepad
each, either side may be the computer, two machines can play online, and
every match is kept as a replay.")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
