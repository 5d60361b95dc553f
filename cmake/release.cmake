# Release programs are linked wholly static, the door too: an archive's
# programs then run on any Linux (3.15 or later, for open-file-description
# locks) whatever its C library, and a door start needs no dynamic loader.
# The code asks the C library for nothing that needs it at run time (no
# iconv modules, no name services); scripts/release checks the link for it.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT SALVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(salvo PRIVATE -static)
  target_link_options(salvonet PRIVATE -static)
endif()
