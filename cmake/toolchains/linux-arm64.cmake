# Release target linux-arm64: Debian's aarch64-linux-gnu compilers.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(salvo_triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-gnu.cmake)
