# The layers a library may include. Each library gets its own include directory in the build tree
# holding one symbolic link per folder of src/ it may use (its own among them), and not src/
# itself, so that an include that runs up a layer does not compile.
#
#   gs_layer_includes(TARGET FOLDER...)
function(gs_layer_includes target)
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${dir})
  # Links left by an earlier configure go first; file(REMOVE) takes a link, never what it names.
  file(GLOB old LIST_DIRECTORIES true ${dir}/*)
  if(old)
    file(REMOVE ${old})
  endif()
  foreach(folder ${ARGN})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "gs_layer_includes(${target}): no folder src/${folder}")
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
