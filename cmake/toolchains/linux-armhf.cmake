# Release target linux-armhf: Debian's arm-linux-gnueabihf compilers.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(salvo_triple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-gnu.cmake)
