# Release target linux-x86_64: Debian's x86_64-linux-gnu compilers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(salvo_triple x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-gnu.cmake)
