# vn_folder_library(<target> <folder>): the static library of one folder of src/. Its include
# directory holds nothing but a link to that folder, so a target sees the headers of the
# folders whose libraries it links and no others: an include that the layers of
# docs/architecture.md do not allow fails to build. Dependencies are linked PRIVATE.
function(vn_folder_library target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${root})
endfunction()
