# The floors. Each folder of src/ is one floor, and so is each folder above it
# (net/, server/, desktop/, web/ and each tool's folder of tools/). A floor may
# include only itself and the floors in its view, which lie below it: a floor
# sees only floors declared before it, so no two folders can see each other.
# The include root a floor gets is a folder holding a link to that floor
# alone; linking a lower floor adds that floor's root. An include of a floor
# outside the view therefore names a file the compiler cannot find, and the
# build fails. A floor's folder is named as its includes name it.

set(VOLLEY_FLOOR_ROOTS ${CMAKE_BINARY_DIR}/floors)

# volley_floor(NAME [DIR folder] [DRAWS] [LIBRARY target] [SOURCES files...]
#              [BELOW floors...] [SEES floors...])
# The floor's folder is DIR (NAME under the current folder unless told), its
# library volley_NAME unless told, with SOURCES or none. Its library links the
# floors BELOW it. SEES names floors that only the floor's own programs and
# libraries link (volley_floor_program, volley_floor_library): a tool's folder
# holds a library that draws nothing beside a program that draws.
# A floor that DRAWS links the runtime; any other sees only its key codes
# (allegro5/keycodes.h, a header of names), and links no library of it.
function(volley_floor name)
  cmake_parse_arguments(FLOOR "DRAWS" "DIR;LIBRARY" "SOURCES;BELOW;SEES" ${ARGN})
  if(NOT FLOOR_DIR)
    set(FLOOR_DIR ${name})
  endif()
  get_filename_component(dir ${FLOOR_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(folder ${dir} NAME)
  if(NOT folder STREQUAL name)
    message(FATAL_ERROR "The floor ${name} must be a folder named ${name}, not ${dir}")
  endif()
  get_property(known GLOBAL PROPERTY VOLLEY_FLOORS)
  if(name IN_LIST known)
    message(FATAL_ERROR "Two floors are named ${name}")
  endif()
  foreach(other ${FLOOR_BELOW} ${FLOOR_SEES})
    if(NOT other IN_LIST known)
      message(FATAL_ERROR "The floor ${name} cannot see ${other}: only a floor declared before it lies below it")
    endif()
  endforeach()

  set(root ${VOLLEY_FLOOR_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)

  set(library volley_${name})
  if(FLOOR_LIBRARY)
    set(library ${FLOOR_LIBRARY})
  endif()
  if(FLOOR_SOURCES)
    add_library(${library} STATIC ${FLOOR_SOURCES})
    set(scope PUBLIC)
    set_property(GLOBAL APPEND PROPERTY VOLLEY_FLOORS_BUILT ${name})
  else()
    add_library(${library} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${library} ${scope} ${root})
  if(FLOOR_DRAWS)
    target_link_libraries(${library} ${scope} volley_runtime m)
  else()
    target_include_directories(${library} SYSTEM ${scope} ${VOLLEY_KEY_CODES_INCLUDE_DIRS})
    target_link_libraries(${library} ${scope} m)
  endif()

  # What linking the floor's library reaches: the floor and what its floors
  # below reach. Its view adds what the floors it sees reach (not what those
  # see in turn: a tool's programs are no part of its library). The view draws
  # when a floor in it draws.
  set(reach ${name})
  foreach(below ${FLOOR_BELOW})
    get_property(below_library GLOBAL PROPERTY VOLLEY_FLOOR_LIBRARY_${below})
    target_link_libraries(${library} ${scope} ${below_library})
    get_property(below_reach GLOBAL PROPERTY VOLLEY_FLOOR_REACH_${below})
    list(APPEND reach ${below_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(view ${reach})
  foreach(seen ${FLOOR_SEES})
    get_property(seen_reach GLOBAL PROPERTY VOLLEY_FLOOR_REACH_${seen})
    list(APPEND view ${seen_reach})
  endforeach()
  list(REMOVE_DUPLICATES view)
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_OWN_DRAWS_${name} ${FLOOR_DRAWS})
  set(view_draws FALSE)
  foreach(floor ${view})
    get_property(floor_draws GLOBAL PROPERTY VOLLEY_FLOOR_OWN_DRAWS_${floor})
    if(floor_draws)
      set(view_draws TRUE)
    endif()
  endforeach()

  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_DIR_${name} ${dir})
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_LIBRARY_${name} ${library})
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_REACH_${name} ${reach})
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_VIEW_${name} ${view})
  set_property(GLOBAL PROPERTY VOLLEY_FLOOR_DRAWS_${name} ${view_draws})
  set_property(GLOBAL PROPERTY VOLLEY_TARGET_FLOOR_${library} ${name})
  set_property(GLOBAL APPEND PROPERTY VOLLEY_FLOORS ${name})
endfunction()

# Links TARGET (of the floor FLOOR) with LINKS, whose PUBLIC, PRIVATE and
# INTERFACE words pass through. A library or program of a floor outside the
# view fails the configuration; libraries that are no floor's (Boost, GTest,
# libquadmath) pass.
function(volley_floor_links floor target default_scope)
  get_property(view GLOBAL PROPERTY VOLLEY_FLOOR_VIEW_${floor})
  get_property(library GLOBAL PROPERTY VOLLEY_FLOOR_LIBRARY_${floor})
  target_link_libraries(${target} ${default_scope} ${library})
  foreach(item ${ARGN})
    if(item MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
      continue()
    endif()
    get_property(owner GLOBAL PROPERTY VOLLEY_TARGET_FLOOR_${item})
    if(owner AND NOT owner IN_LIST view)
      message(FATAL_ERROR "${target}, of the floor ${floor}, cannot link ${item}, of the floor ${owner} outside its view")
    endif()
  endforeach()
  if(ARGN)
    list(GET ARGN 0 first)
    if(first MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
      target_link_libraries(${target} ${ARGN})
    else()
      target_link_libraries(${target} ${default_scope} ${ARGN})
    endif()
  endif()
  set_property(GLOBAL PROPERTY VOLLEY_TARGET_FLOOR_${target} ${floor})
  set_property(GLOBAL APPEND PROPERTY VOLLEY_FLOORS_BUILT ${floor})
endfunction()

# volley_floor_library(TARGET FLOOR floor SOURCES files... [LINKS libraries...])
# A further library in a floor's folder: the floor's library and LINKS, public.
function(volley_floor_library target)
  cmake_parse_arguments(PART "" "FLOOR" "SOURCES;LINKS" ${ARGN})
  add_library(${target} STATIC ${PART_SOURCES})
  volley_floor_links(${PART_FLOOR} ${target} PUBLIC ${PART_LINKS})
endfunction()

# volley_floor_program(TARGET FLOOR floor SOURCES files... [LINKS libraries...])
# A program in a floor's folder, linking the floor's library and LINKS.
function(volley_floor_program target)
  cmake_parse_arguments(PART "" "FLOOR" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${PART_SOURCES})
  volley_floor_links(${PART_FLOOR} ${target} PRIVATE ${PART_LINKS})
endfunction()

# Writes, for each floor, the compiler options that give its view of the tree
# (its include roots and the runtime's, or only the key codes' for a view that
# does not draw), one per line, to floors/NAME.flags; the floors in its view
# to floors/NAME.view and its folder to floors/NAME.dir; the floors bottom up
# to floors/order, those compiled in this tree to floors/built and the
# compiler to floors/compiler. Called once every floor is declared.
function(volley_write_floor_flags)
  get_property(floors GLOBAL PROPERTY VOLLEY_FLOORS)
  string(REPLACE ";" "\n" order "${floors}")
  file(WRITE ${VOLLEY_FLOOR_ROOTS}/order "${order}\n")
  get_property(built GLOBAL PROPERTY VOLLEY_FLOORS_BUILT)
  if(built)
    list(REMOVE_DUPLICATES built)
  endif()
  string(REPLACE ";" "\n" built "${built}")
  file(WRITE ${VOLLEY_FLOOR_ROOTS}/built "${built}\n")
  file(WRITE ${VOLLEY_FLOOR_ROOTS}/compiler "${CMAKE_CXX_COMPILER}\n")
  foreach(floor ${floors})
    get_property(view GLOBAL PROPERTY VOLLEY_FLOOR_VIEW_${floor})
    get_property(dir GLOBAL PROPERTY VOLLEY_FLOOR_DIR_${floor})
    set(flags "")
    foreach(seen ${view})
      string(APPEND flags "-I${VOLLEY_FLOOR_ROOTS}/${seen}\n")
    endforeach()
    get_property(draws GLOBAL PROPERTY VOLLEY_FLOOR_DRAWS_${floor})
    if(draws)
      foreach(flag ${VOLLEY_RUNTIME_CFLAGS})
        string(APPEND flags "${flag}\n")
      endforeach()
    endif()
    foreach(dir_of_keys ${VOLLEY_KEY_CODES_INCLUDE_DIRS})
      string(APPEND flags "-I${dir_of_keys}\n")
    endforeach()
    file(WRITE ${VOLLEY_FLOOR_ROOTS}/${floor}.flags ${flags})
    string(REPLACE ";" "\n" view "${view}")
    file(WRITE ${VOLLEY_FLOOR_ROOTS}/${floor}.view "${view}\n")
    file(WRITE ${VOLLEY_FLOOR_ROOTS}/${floor}.dir "${dir}\n")
  endforeach()
endfunction()

# Compiles every header of every floor on its own, with only that floor's view:
# a header that leans on something its includer happened to include, or on a
# floor outside its view, fails the build.
function(volley_check_headers)
  get_property(floors GLOBAL PROPERTY VOLLEY_FLOORS)
  set(units "")
  foreach(floor ${floors})
    get_property(dir GLOBAL PROPERTY VOLLEY_FLOOR_DIR_${floor})
    get_property(view GLOBAL PROPERTY VOLLEY_FLOOR_VIEW_${floor})
    file(GLOB headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
    set(floor_units "")
    foreach(header ${headers})
      string(MAKE_C_IDENTIFIER ${floor}/${header} unit)
      set(file ${CMAKE_BINARY_DIR}/header_checks/${unit}.cpp)
      set(content "#include \"${floor}/${header}\"\n")
      set(old "")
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
      foreach(seen ${view})
        get_property(seen_library GLOBAL PROPERTY VOLLEY_FLOOR_LIBRARY_${seen})
        target_link_libraries(volley_${floor}_headers PRIVATE ${seen_library})
      endforeach()
      list(APPEND units volley_${floor}_headers)
    endif()
  endforeach()
  add_custom_target(header_checks ALL DEPENDS ${units})
endfunction()
