# Where `cmake --install` puts the game, laid out as a Debian games package:
# a launcher on the path, the program beside its library folder, the data in
# the games' share folder, and the desktop's menu entry, metadata, icons and
# manual page where the desktop and man look for them.

set(VOLLEY_DATA_DIR share/games/volley)

install(PROGRAMS packaging/volley.sh DESTINATION games RENAME volley)
install(TARGETS volley RUNTIME DESTINATION lib/games/volley)
install(FILES ${VOLLEY_RUN_DIR}/ball2.tga ${VOLLEY_RUN_DIR}/background.tga
  DESTINATION ${VOLLEY_DATA_DIR})
# The lettering comes from fonts-comic-neue, which the package depends on.
install(CODE "
  set(font_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VOLLEY_DATA_DIR}/test_font.ttf\")
  file(REMOVE \"\${font_link}\")
  file(CREATE_LINK \"${VOLLEY_FONT_SOURCE}\" \"\${font_link}\" SYMBOLIC)
  message(STATUS \"Linking: \${font_link} -> ${VOLLEY_FONT_SOURCE}\")")

install(FILES packaging/volley.desktop DESTINATION share/applications)
install(FILES packaging/volley.metainfo.xml DESTINATION share/metainfo)
foreach(size ${VOLLEY_ICON_SIZES})
  install(FILES ${VOLLEY_ICON_DIR}/volley-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME volley.png)
endforeach()

# Compressed without a timestamp, so that the package is the same at each build.
set(VOLLEY_GZIPPED ${CMAKE_BINARY_DIR}/gzipped)
foreach(page volley.6 changelog)
  add_custom_command(OUTPUT ${VOLLEY_GZIPPED}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VOLLEY_GZIPPED}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/${page} > ${VOLLEY_GZIPPED}/${page}.gz
    DEPENDS packaging/${page})
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${VOLLEY_GZIPPED}/volley.6.gz ${VOLLEY_GZIPPED}/changelog.gz)
install(FILES ${VOLLEY_GZIPPED}/volley.6.gz DESTINATION share/man/man6)
install(FILES ${VOLLEY_GZIPPED}/changelog.gz packaging/copyright DESTINATION share/doc/volley)
