# The source floors. Each folder of src/ is one library, and a floor may
# include only itself and the floors it links, which lie below it. The include
# root a floor gets is a folder holding a link to that floor alone; linking a
# lower floor adds that floor's root. An include of a higher floor therefore
# names a file the compiler cannot find, and the build fails.

set(VOLLEY_FLOOR_ROOTS ${CMAKE_BINARY_DIR}/floors)

# volley_floor(NAME [DRAWS] [SOURCES files...] [BELOW floors...])
# A floor that DRAWS links the runtime; any other sees only its key codes
# (allegro5/keycodes.h, a header of names), and links no library of it.
function(volley_floor name)
  cmake_parse_arguments(FLOOR "DRAWS" "" "SOURCES;BELOW" ${ARGN})
  set(root ${VOLLEY_FLOOR_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)

  if(FLOOR_SOURCES)
    add_library(volley_${name} STATIC ${FLOOR_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(volley_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(volley_${name} ${scope} ${root})
  if(FLOOR_DRAWS)
    target_link_libraries(volley_${name} ${scope} volley_runtime m)
    set_property(GLOBAL PROPERTY VOLLEY_FLOOR_DRAWS_${name} TRUE)
  else()
    target_include_directories(volley_${name} SYSTEM ${scope} ${VOLLEY_KEY_CODES_INCLUDE_DIRS})
    target_link_libraries(volley_${name} ${scope} m)
  endif()
  set(roots ${root})
  foreach(below ${FLOOR_BELOW})
    target_link_libraries(volley_${name} ${scope} volley_${below})
    get_property(below_roots GLOBAL PROPERTY VOLLEY_FLOOR_ROOTS_${below})
    list(APPEND roots ${below_roots})
  endforeach()
  list(REMOVE_DUPLICATES roots)
  # Every include root the floor sees, for the checks of the structure.
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_ROOTS_${name} ${roots})
  set_property(GLOBAL APPEND PROPERTY VOLLEY_FLOORS ${name})
endfunction()

# Writes, for each floor, the compiler options that give its view of the tree
# (its include roots and the runtime's, or only the key codes' for a floor that
# does not draw), one per line, to floors/NAME.flags, the
# floors bottom up to floors/order and the compiler to floors/compiler.
function(volley_write_floor_flags)
  get_property(floors GLOBAL PROPERTY VOLLEY_FLOORS)
  string(REPLACE ";" "\n" order "${floors}")
  file(WRITE ${VOLLEY_FLOOR_ROOTS}/order "${order}\n")
  file(WRITE ${VOLLEY_FLOOR_ROOTS}/compiler "${CMAKE_CXX_COMPILER}\n")
  foreach(floor ${floors})
    get_property(roots GLOBAL PROPERTY VOLLEY_FLOOR_ROOTS_${floor})
    set(flags "")
    foreach(root ${roots})
      string(APPEND flags "-I${root}\n")
    endforeach()
    get_property(draws GLOBAL PROPERTY VOLLEY_FLOOR_DRAWS_${floor})
    if(draws)
      foreach(flag ${VOLLEY_RUNTIME_CFLAGS})
        string(APPEND flags "${flag}\n")
      endforeach()
    else()
      foreach(dir ${VOLLEY_KEY_CODES_INCLUDE_DIRS})
        string(APPEND flags "-I${dir}\n")
      endforeach()
    endif()
    file(WRITE ${VOLLEY_FLOOR_ROOTS}/${floor}.flags ${flags})
  endforeach()
endfunction()

# Compiles every header of every floor on its own, with only that floor's view:
# a header that leans on something its includer happened to include, or on a
# floor above its own, fails the build.
function(volley_check_headers)
  get_property(floors GLOBAL PROPERTY VOLLEY_FLOORS)
  set(units "")
  foreach(floor ${floors})
    file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR}/src CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${floor}/*.h)
    set(floor_units "")
    foreach(header ${headers})
      string(MAKE_C_IDENTIFIER ${header} unit)
      set(file ${CMAKE_BINARY_DIR}/header_checks/${unit}.cpp)
      set(content "#include \"${header}\"\n")
      if(EXISTS ${file})
        file(READ ${file} old)
      endif()
      if(NOT old STREQUAL content)
        file(WRITE ${file} ${content})
      endif()
      list(APPEND floor_units ${file})
    endforeach()
    if(floor_units)
      add_library(volley_${floor}_headers OBJECT ${floor_units})
      target_link_libraries(volley_${floor}_headers PRIVATE volley_${floor})
      list(APPEND units volley_${floor}_headers)
    endif()
  endforeach()
  add_custom_target(header_checks ALL DEPENDS ${units})
endfunction()
