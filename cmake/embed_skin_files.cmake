# Writes a C++ source that holds every file under SKIN_DIR as a byte array,
# with a table of their paths relative to SKIN_DIR ("default/knob_med.png"),
# sorted. Run as a script:
#   cmake -DSKIN_DIR=<skins folder> -DOUTPUT=<generated .cpp> -P embed_skin_files.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SKIN_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "embed_skin_files.cmake needs SKIN_DIR and OUTPUT")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SKIN_DIR}" "${SKIN_DIR}/*")
list(SORT files)

string(REPEAT "[0-9a-f]" 48 hex_row)
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  file(READ "${SKIN_DIR}/${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    # An array cannot be empty; the table entry says the file has no bytes.
    set(bytes "0")
    set(size 0)
  else()
    math(EXPR size "${digits} / 2")
    # A line break every 24 bytes keeps the generated file readable in an
    # editor; then each two hex digits become "0xNN,".
    string(REGEX REPLACE "(${hex_row})" "\\1\n" bytes "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  endif()
  string(REPLACE "\\" "\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(APPEND arrays "constexpr unsigned char file_${index}[] = {\n${bytes}};\n\n")
  string(APPEND entries "    {\"${quoted}\", std::span<const unsigned char>(file_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(table "std::span<const BuiltinSkinEntry> builtin_skin_table() { return {}; }\n")
else()
  set(table "constexpr BuiltinSkinEntry entries[] = {\n${entries}};\n\n}  // namespace\n\nstd::span<const BuiltinSkinEntry> builtin_skin_table() { return entries; }\n")
  set(arrays "namespace {\n\n${arrays}")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from the files under skins/ by cmake/embed_skin_files.cmake; do not edit.\n\
#include \"document/builtin_skin_table.h\"\n\nnamespace tf {\n\n${arrays}${table}\n}  // namespace tf\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
