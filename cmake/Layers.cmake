# The layers a library may include. Each library gets its own include directory in the build tree
# holding one symbolic link per folder of src/ it may use (its own among them), and not src/
# itself, so that an include that runs up a layer does not compile. A folder may be a unit inside
# a layer ("shell/md5"): its link then sits in a plain directory named after the layer, so that
# the unit's includes keep their paths and the rest of the layer stays out of reach.
#
#   gs_layer_includes(TARGET FOLDER...)
function(gs_layer_includes target)
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${dir})
  # Links left by an earlier configure go first; file(REMOVE) takes a link, never what it names.
  # A plain layer directory is emptied of its links the same way before it goes.
  file(GLOB old LIST_DIRECTORIES true ${dir}/*)
  foreach(entry ${old})
    if(NOT IS_SYMLINK ${entry} AND IS_DIRECTORY ${entry})
      file(GLOB inner LIST_DIRECTORIES true ${entry}/*)
      foreach(link ${inner})
        if(NOT IS_SYMLINK ${link})
          message(FATAL_ERROR "gs_layer_includes(${target}): ${link} is not a link")
        endif()
        file(REMOVE ${link})
      endforeach()
      file(REMOVE_RECURSE ${entry})
    else()
      file(REMOVE ${entry})
    endif()
  endforeach()
  foreach(folder ${ARGN})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "gs_layer_includes(${target}): no folder src/${folder}")
    endif()
    get_filename_component(parent ${dir}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
