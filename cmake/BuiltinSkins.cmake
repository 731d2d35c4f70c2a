# Builds the skins under skins/ into a target: cmake/embed_skin_files.cmake
# writes their bytes into a source in the build tree, rewritten whenever a skin
# file changes or one is added or removed.
function(tf_add_builtin_skins target)
  set(skin_dir ${CMAKE_SOURCE_DIR}/skins)
  set(script ${CMAKE_SOURCE_DIR}/cmake/embed_skin_files.cmake)
  set(generated ${CMAKE_BINARY_DIR}/generated/builtin_skin_data.cpp)
  file(GLOB_RECURSE skin_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${skin_dir}/*)
  list(SORT skin_files)
  # The list of files, rewritten only when it changes, so that removing a file
  # (which no dependency would notice) also regenerates the source.
  set(file_list ${CMAKE_BINARY_DIR}/generated/builtin_skin_files.txt)
  string(JOIN "\n" listed ${skin_files})
  file(CONFIGURE OUTPUT ${file_list} CONTENT "${listed}\n" @ONLY)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DSKIN_DIR=${skin_dir} -DOUTPUT=${generated} -P ${script}
    DEPENDS ${skin_files} ${file_list} ${script}
    COMMENT "Building the skins into the runtime"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
  # The skin bytes compile on their own, not in a unity batch.
  set_source_files_properties(${generated} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
