# What every release target's toolchain file shares: Debian's GNU compilers
# for the target triple `salvo_triple`, and the target's libraries and
# headers under /usr/<triple> (where Debian's cross packages put them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${salvo_triple}-gcc)
set(CMAKE_CXX_COMPILER ${salvo_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${salvo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
