# `tessaform play`: runs a plug-in as a JACK client. Built when JACK's
# development files are there (and TF_PLAY is on); otherwise the command
# still exists and says that this build cannot play.
option(TF_PLAY "Build 'tessaform play' (needs JACK)" ON)

set(TF_PLAY_WITH_JACK OFF)
if(TF_PLAY)
  pkg_check_modules(JACK IMPORTED_TARGET jack)
  if(JACK_FOUND)
    set(TF_PLAY_WITH_JACK ON)
  else()
    message(STATUS "JACK not found: 'tessaform play' is built without JACK support")
  endif()
endif()

get_target_property(tf_tool_sources tessaform SOURCES)
if(TF_PLAY_WITH_JACK)
  list(FILTER tf_tool_sources EXCLUDE REGEX ".*/tools/play_unavailable\\.cpp$")
  file(GLOB tf_play_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/play/*.cpp)
  list(APPEND tf_tool_sources ${tf_play_sources})
  target_link_libraries(tessaform PRIVATE PkgConfig::JACK)
  # The tests run a JACK server and a client of their own against the tool.
  target_link_libraries(tessaform_tests PRIVATE PkgConfig::JACK)
  target_compile_definitions(tessaform_tests PRIVATE TF_TEST_JACK_PLAY=1)
endif()
set_property(TARGET tessaform PROPERTY SOURCES ${tf_tool_sources})
