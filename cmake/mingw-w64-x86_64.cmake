# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and std::mutex need). Used for the Qt build in scripts/win/qt.sh and for Morvane.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVANE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MORVANE_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORVANE_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${MORVANE_MINGW_TRIPLET}-strip CACHE FILEPATH "")

# Libraries and headers only from the mingw sysroot and the prefixes given on the command line
# (the cross-built Qt); programs (moc, rcc, uic) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVANE_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt tools generate code for the cross-built Qt (Debian keeps their CMake files in
# the multiarch folder).
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Tests and helper programs built here run under wine (not while Qt itself is built), through a
# wrapper that finds the mingw runtime and Qt's DLLs and plugins.
find_program(MORVANE_WINE wine)
if(MORVANE_WINE AND NOT MORVANE_NO_EMULATOR)
    set(morvane_runtime_dirs)
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(found_dir "${found}" DIRECTORY)
        list(APPEND morvane_runtime_dirs ${found_dir})
    endforeach()
    foreach(prefix ${CMAKE_PREFIX_PATH})
        list(APPEND morvane_runtime_dirs ${prefix}/bin ${prefix}/plugins)
    endforeach()
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../scripts/win/wine-run ${morvane_runtime_dirs} --)
endif()
