# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ source that holds the text of every list in LIST_DIR (*.txt) as a
# string constant named after its file, so the course's lists are part of the program: no
# resource to initialise, no file to find at run time.
#   cmake -DLIST_DIR=<folder> -DOUTPUT=<file.cpp> -P EmbedLists.cmake
# The texts go in raw string literals; a list holding the literal's closing sequence would
# end it early, so that stops the build instead.
set(delimiter "quivel_lista")
file(GLOB lists LIST_DIRECTORIES false "${LIST_DIR}/*.txt")
list(SORT lists)
set(entries "")
foreach(list IN LISTS lists)
  file(READ "${list}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${list} holds \")${delimiter}\"\", which would end its text early")
  endif()
  get_filename_component(name "${list}" NAME_WE)
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
set(source "// Generated from curso/listas by EmbedLists.cmake: edit the lists, not this file.
#include \"curso/ShippedListTexts.h\"

namespace curso {

namespace {
constexpr ListText Texts[] = {
${entries}};
} // namespace

std::span<const ListText> ShippedListTexts() {
    return Texts;
}

} // namespace curso
")
# Written only when it changes, so a touched but unchanged list rebuilds nothing.
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
