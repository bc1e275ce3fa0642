# Common settings every target of ours carries.
add_library(zanto_common INTERFACE)
target_compile_features(zanto_common INTERFACE cxx_std_20)
if(MSVC)
  target_compile_options(zanto_common INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus /bigobj)
else()
  target_compile_options(zanto_common INTERFACE -Wall -Wextra -Wnon-virtual-dtor -Wold-style-cast
    $<$<CXX_COMPILER_ID:Clang>:-fbracket-depth=1024>)
endif()
# A build for the sanitizers (scripts/test.sh runs the whole suite in one, in build-asan): every
# target of ours is instrumented; -O1 keeps the instrumented suite fast enough for CI. Its test
# programs are large (up to 400 MB each with their debug information) and linking them is most
# of the build's time when the objects come from the cache: gold links them in half the time of
# the default linker, and comes with binutils on every Linux machine that has GCC.
option(ZANTO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZANTO_SANITIZE AND NOT MSVC)
  target_compile_options(zanto_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -O1)
  target_link_options(zanto_common INTERFACE -fsanitize=address,undefined
    $<$<AND:$<PLATFORM_ID:Linux>,$<CXX_COMPILER_ID:GNU>>:-fuse-ld=gold>)
endif()

target_compile_definitions(zanto_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS
  ZANTO_VERSION_TEXT="${ZANTO_VERSION_TEXT}")

# Adds every source and header of the calling folder to TARGET. Folders own their files this way so
# that adding a file never means editing a shared list.
function(zanto_add_folder_sources target)
  file(GLOB _sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(_sources)
    target_sources(${target} PRIVATE ${_sources})
  endif()
endfunction()

# One test executable per *_test.cpp of the calling folder, registered with ctest under LABEL.
# A file can choose another label with a line "// ctest-label: NAME".
function(zanto_add_folder_tests label)
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(_file IN LISTS _tests)
    get_filename_component(_name "${_file}" NAME_WE)
    set(_target "test_${_prefix}_${_name}")
    set(_label "${label}")
    file(STRINGS "${_file}" _override REGEX "^// ctest-label: [a-z0-9]+" LIMIT_COUNT 1)
    if(_override)
      string(REGEX REPLACE "^// ctest-label: ([a-z0-9]+).*" "\\1" _label "${_override}")
    endif()
    add_executable(${_target} "${_file}")
    target_link_libraries(${_target} PRIVATE zanto_test_support zanto_test_main)
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      LABELS "${_label}"
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZANTO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZANTO_BUILD_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

function(zanto_add_folder_sources_in target folder)
  file(GLOB _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  if(_sources)
    target_sources(${target} PRIVATE ${_sources})
  endif()
endfunction()
