# Where `cmake --install` puts the game, laid out as a Debian games package:
# a launcher on the path, the program beside its library folder, the data in
# the games' share folder, and the desktop's menu entry, metadata, icons and
# manual page where the desktop and man look for them.

set(VOLLEY_DATA_DIR share/games/volley)

install(PROGRAMS packaging/volley.sh DESTINATION games RENAME volley)
install(TARGETS volley RUNTIME DESTINATION lib/games/volley)
# The match server beside the game, started through its own launcher.
install(PROGRAMS packaging/volley-server.sh DESTINATION games RENAME volley-server)
install(TARGETS volley-server RUNTIME DESTINATION lib/games/volley)
install(FILES ${VOLLEY_RUN_DIR}/ball2.tga ${VOLLEY_RUN_DIR}/background.tga
  DESTINATION ${VOLLEY_DATA_DIR})
# The lettering comes from fonts-comic-neue, which the package depends on,
# through a relative link, so that it resolves in whatever root the files are
# installed into. Worked out at install time, when the prefix is final.
install(CODE "
  set(data_dir \"\${CMAKE_INSTALL_PREFIX}/${VOLLEY_DATA_DIR}\")
  file(RELATIVE_PATH font_target \"\${data_dir}\" \"${VOLLEY_FONT_SOURCE}\")
  set(font_link \"\$ENV{DESTDIR}\${data_dir}/test_font.ttf\")
  file(REMOVE \"\${font_link}\")
  file(CREATE_LINK \"\${font_target}\" \"\${font_link}\" SYMBOLIC)
  message(STATUS \"Linking: \${font_link} -> \${font_target}\")")

install(FILES packaging/volley.desktop DESTINATION share/applications)
install(FILES packaging/volley.metainfo.xml DESTINATION share/metainfo)
foreach(size ${VOLLEY_ICON_SIZES})
  install(FILES ${VOLLEY_ICON_DIR}/volley-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME volley.png)
endforeach()

# Installed as it is: the Debian build compresses it.
install(FILES packaging/volley.6 packaging/volley-server.6 DESTINATION share/man/man6)

# The match server as a service: the settings its units read (the units
# themselves are Debian's, in debian/), and an nginx site for a fleet of them.
# /etc when the prefix is /usr.
include(GNUInstallDirs)
install(FILES packaging/volley-server.default DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default
  RENAME volley-server)
install(FILES packaging/volley-fleet.nginx DESTINATION share/doc/volley/examples)
