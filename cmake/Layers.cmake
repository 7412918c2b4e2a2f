# The layers, as the build enforces them. Includes are written from the project
# root, so one include directory of the source tree would show every folder to
# every target. Each target has instead an include root of its own in the build
# tree, include/<target>, holding links to the folders and headers it may use at
# their places in the source tree: an include that runs upward is not found.
#
# A library of a folder shows its users the paths of its TESSELD_SHOWS property
# (by default its folder) and everything its tesseld libraries show. A path is a
# folder, a header, or the headers of a folder alone, written <folder>/*.h.

# Links each path into root, making the directories above it; a path inside a
# folder already linked is there already.
function(tesseld_link_paths root)
  set(_linked "")
  foreach(_path ${ARGN})
    if(_path MATCHES "\\*")
      file(GLOB _found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${_path})
    else()
      set(_found ${_path})
    endif()
    list(APPEND _linked ${_found})
  endforeach()
  list(REMOVE_DUPLICATES _linked)
  list(SORT _linked)
  set(_done "")
  foreach(_path ${_linked})
    set(_inside FALSE)
    foreach(_folder ${_done})
      string(FIND "${_path}" "${_folder}/" _at)
      if(_at EQUAL 0)
        set(_inside TRUE)
      endif()
    endforeach()
    if(_inside)
      continue()
    endif()
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${_path})
      message(FATAL_ERROR "tesseld_link_paths: no ${_path} in the source tree")
    endif()
    get_filename_component(_parent ${root}/${_path} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${_path} ${root}/${_path} SYMBOLIC)
    list(APPEND _done ${_path})
  endforeach()
endfunction()

# What the tesseld libraries among a target's link libraries show, together.
function(tesseld_shown_by out)
  set(_paths "")
  foreach(_lib ${ARGN})
    if(TARGET ${_lib})
      get_target_property(_shows ${_lib} TESSELD_SHOWS)
      if(_shows)
        list(APPEND _paths ${_shows})
      endif()
    endif()
  endforeach()
  set(${out} ${_paths} PARENT_SCOPE)
endfunction()

# tesseld_include_root(<target> [<path>...]): the target's include root: the
# paths and what its tesseld link libraries show.
function(tesseld_include_root target)
  get_target_property(_links ${target} LINK_LIBRARIES)
  tesseld_shown_by(_below ${_links})
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${_root})
  file(MAKE_DIRECTORY ${_root})
  tesseld_link_paths(${_root} ${ARGN} ${_below})
  target_include_directories(${target} PRIVATE ${_root})
endfunction()

# tesseld_shows(<library> <path>...): what a library shows its users, besides
# what the libraries below it show.
function(tesseld_shows library)
  get_target_property(_links ${library} LINK_LIBRARIES)
  if(NOT _links)
    get_target_property(_links ${library} INTERFACE_LINK_LIBRARIES)
  endif()
  tesseld_shown_by(_below ${_links})
  set_target_properties(${library} PROPERTIES TESSELD_SHOWS "${ARGN};${_below}")
endfunction()

# tesseld_layering_check(<target> <header>): a test that an include of header
# does not compile with the include set and link libraries of target, because
# the header is not found.
function(tesseld_layering_check target header)
  # A header that is nowhere would pass for the wrong reason.
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${header})
    message(FATAL_ERROR "tesseld_layering_check: no ${header} in the source tree")
  endif()
  string(MAKE_C_IDENTIFIER "${target}_${header}" _id)
  set(_source ${CMAKE_BINARY_DIR}/layering/${_id}.cpp)
  file(CONFIGURE OUTPUT ${_source} CONTENT "#include \"${header}\"\n")
  add_library(layering_${_id} OBJECT EXCLUDE_FROM_ALL ${_source})
  get_target_property(_includes ${target} INCLUDE_DIRECTORIES)
  get_target_property(_links ${target} LINK_LIBRARIES)
  target_include_directories(layering_${_id} PRIVATE ${_includes})
  target_link_libraries(layering_${_id} PRIVATE ${_links})
  add_test(NAME Layering.${target}.${header}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layering_${_id})
  string(REPLACE "." "\\." _pattern "${header}")
  # Both compilers' words for a header not found; the probes share the build tree.
  set_tests_properties(Layering.${target}.${header} PROPERTIES
                       PASS_REGULAR_EXPRESSION "${_pattern}(: No such file or directory|' file not found)"
                       RESOURCE_LOCK build_tree TIMEOUT 300)
endfunction()
