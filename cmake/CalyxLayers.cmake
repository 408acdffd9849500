# The layers of the program, one static library per folder:
#
#   link, model            the serial link and services; the module description
#   catalog                the type and assembly catalogs
#   engine                 the command engine
#   config                 the configuration blocks and status words
#   threads                the worker threads
#   app                    sessions, discovery, fleet, files, run modes
#   pages, cli             the device pages; the command-line tool
#   ui                     the main window and the GUI program
#
# sim/ (the virtual module) stands alone.
#
# A layer's sources reach their own folder and the folders of the layers its
# library links, nothing else: each library exposes an include folder of its
# own in the build tree, layers/<folder>, holding a single link named
# <folder> to the source folder. The source root is no include folder, so
# #include "app/Preferences.h" in a layer below app does not compile.

set(CALYX_LAYER_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layers)

# calyx_layer_include_dir(<folder> <out-var>): the include folder that makes
# "<folder>/..." reachable, created on first use.
function(calyx_layer_include_dir folder out)
  set(dir ${CALYX_LAYER_INCLUDE_ROOT}/${folder})
  set(current "")
  if(IS_SYMLINK ${dir}/${folder})
    file(READ_SYMLINK ${dir}/${folder} current)
  endif()
  # Made anew when the source tree has moved.
  if(NOT current STREQUAL "${CMAKE_SOURCE_DIR}/${folder}")
    file(MAKE_DIRECTORY ${dir})
    file(REMOVE ${dir}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# calyx_layer(<folder> [WIDGETS] DEPENDS <target>...): the static library
# calyx_<folder> from the folder's sources (main.cpp apart), linking the
# given targets publicly.
function(calyx_layer folder)
  cmake_parse_arguments(LAYER "WIDGETS" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(LAYER_WIDGETS)
    file(GLOB forms CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.ui)
    list(APPEND sources ${forms})
  endif()
  add_library(calyx_${folder} STATIC ${sources})
  calyx_layer_include_dir(${folder} include_dir)
  target_include_directories(calyx_${folder} PUBLIC ${include_dir})
  target_link_libraries(calyx_${folder} PUBLIC ${LAYER_DEPENDS})
  if(LAYER_WIDGETS)
    set_target_properties(calyx_${folder} PROPERTIES AUTOUIC ON)
  endif()
endfunction()

# calyx_build_tool(<target>): a program the build runs (generators of
# pictures, firmware, translations) is built without the sanitizers: it
# would report the uninstrumented Qt it runs on and stop the build.
function(calyx_build_tool target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()
