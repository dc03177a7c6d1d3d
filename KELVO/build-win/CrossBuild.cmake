# From a Linux build: cross-builds this folder's project (the top-level project with the mingw-w64 toolchain) into
# ${CMAKE_BINARY_DIR}/win, on every build. Without the cross-compiler nothing is built, and the Windows tests fail.
set(KELVO_WIN_BUILD ${CMAKE_BINARY_DIR}/win CACHE INTERNAL "The cross build of the Windows deliverable")
set(KELVO_WIN_LIBRARY ${KELVO_WIN_BUILD}/KELVO.aaxplugin/Contents/x64/KELVO.aaxplugin CACHE INTERNAL "The Windows deliverable")
find_program(KELVO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT KELVO_MINGW_CXX)
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows deliverable is not built (scripts/install-deps.sh installs it)")
  return()
endif()

include(ExternalProject)
ExternalProject_Add(kelvo_win
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${KELVO_WIN_BUILD}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DKELVO_WERROR=${KELVO_WERROR}
    -DKELVO_WITH_EDITOR=${KELVO_WITH_EDITOR}
    -DKELVO_BUILD_TESTS=${KELVO_BUILD_TESTS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
