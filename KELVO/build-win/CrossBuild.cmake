# From a Linux build: cross-builds this folder's project (the top-level project with the mingw-w64 toolchain) into
# ${CMAKE_BINARY_DIR}/win. The cross build runs when one of its inputs has changed since it last ran, and builds only
# the deliverables (the AAX library and the VST3 bundle) and, with the tests, the test programs that load them.
# Without the cross-compiler nothing is built, and the Windows tests fail.
set(KELVO_WIN_BUILD ${CMAKE_BINARY_DIR}/win CACHE INTERNAL "The cross build of the Windows deliverable")
set(KELVO_WIN_LIBRARY ${KELVO_WIN_BUILD}/KELVO.aaxplugin/Contents/x64/KELVO.aaxplugin CACHE INTERNAL "The Windows deliverable")
set(KELVO_WIN_VST3_BUNDLE ${KELVO_WIN_BUILD}/KELVO.vst3 CACHE INTERNAL "The Windows VST3 bundle")
set(KELVO_WIN_VST3_LIBRARY ${KELVO_WIN_VST3_BUNDLE}/Contents/x86_64-win/KELVO.vst3 CACHE INTERNAL "The Windows VST3 library")
if(NOT KELVO_CROSS_BUILD_WIN)
  return()
endif()
find_program(KELVO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT KELVO_MINGW_CXX)
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows deliverable is not built (scripts/install-deps.sh installs it)")
  return()
endif()

# Its inputs: every source, build script and resource that the Windows configuration reads. A file added later is
# picked up when the Linux build next checks its globs (on every build).
file(GLOB_RECURSE KELVO_WIN_INPUTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/KELVO/*
  ${PROJECT_SOURCE_DIR}/platform/*
  ${PROJECT_SOURCE_DIR}/host/*
  ${PROJECT_SOURCE_DIR}/tests/unit/Vst3*
  ${PROJECT_SOURCE_DIR}/tests/windows/*
  ${PROJECT_SOURCE_DIR}/tests/support/aax/*)

set(KELVO_WIN_TARGETS KELVO_aax KELVO_vst3)
if(KELVO_BUILD_TESTS)
  list(APPEND KELVO_WIN_TARGETS kelvo_win_tests kelvo_win_vst3_tests kelvo_win_vst3_abi_tests)
  if(KELVO_WITH_EDITOR)
    list(APPEND KELVO_WIN_TARGETS kelvo_win_vst3_editor_tests)
  endif()
endif()
# Under make the cross build joins the outer build's job server; other generators get their own parallel build. make
# first brings the cross build's makefiles up to date on their own, so that targets added since they were generated
# are known when the targets are named.
if(CMAKE_GENERATOR MATCHES "Make")
  set(KELVO_WIN_BUILD_COMMAND "$(MAKE)" cmake_check_build_system COMMAND "$(MAKE)" ${KELVO_WIN_TARGETS})
else()
  set(KELVO_WIN_BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel --target ${KELVO_WIN_TARGETS})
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
  BUILD_COMMAND ${KELVO_WIN_BUILD_COMMAND}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
ExternalProject_Add_StepDependencies(kelvo_win build ${KELVO_WIN_INPUTS})
