# The compiler: clang (scripts/build.sh picks clang 16). GCC 12 destroys some temporaries of a
# co_await expression twice, and our awaits are written as one expression (`co_await f(x);`).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "Build with clang (clang++-16): GCC 12 miscompiles temporaries inside co_await "
    "expressions, which this code uses. scripts/build.sh chooses clang by itself.")
endif()

# Common settings every target of ours carries.
add_library(zanto_common INTERFACE)
target_compile_features(zanto_common INTERFACE cxx_std_20)
if(MSVC)
  target_compile_options(zanto_common INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus /bigobj)
else()
  target_compile_options(zanto_common INTERFACE -Wall -Wextra -Wnon-virtual-dtor -Wold-style-cast
    -Winvalid-pch)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT MSVC)
  # Debian's QCoro and Qt are built with GCC. Our copies of their inline functions and of the
  # static variables inside them stay in our own libraries: exported, they would stand in for
  # QCoro's (it exports every instantiation it makes), and GCC's code would then run on clang's
  # copies of its guard and argument-type tables (a queued signal lost its arguments that way).
  target_compile_options(zanto_common INTERFACE -fbracket-depth=1024
    -fvisibility-inlines-hidden -fvisibility-inlines-hidden-static-local-var)
  # Without a time stamp in them, precompiled headers let ccache serve the files that use them.
  target_compile_options(zanto_common INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
  # lld links the test programs and the libraries several times faster than the default linker.
  if(NOT WIN32)
    target_link_options(zanto_common INTERFACE -fuse-ld=lld)
  endif()
endif()
# A build for the sanitizers (scripts/test.sh runs the whole suite in one, in build-asan): every
# target of ours is instrumented. It stays unoptimised: at -O1 the instrumented tree took 75 % more
# compile time and the suite ran hardly faster. Line tables are all the debug information its
# reports need (file, line and function of every frame).
option(ZANTO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZANTO_SANITIZE AND NOT MSVC)
  target_compile_options(zanto_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
  target_link_options(zanto_common INTERFACE -fsanitize=address,undefined)
endif()

target_compile_definitions(zanto_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS
  ZANTO_VERSION_TEXT="${ZANTO_VERSION_TEXT}")

# Adds every source and header of the calling folder to TARGET. Folders own their files this way so
# that adding a file never means editing a shared list.
function(zanto_add_folder_sources target)
  zanto_add_folder_sources_in(${target} "${CMAKE_CURRENT_SOURCE_DIR}")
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
    target_precompile_headers(${_target} REUSE_FROM zanto_test_main)
    # The meta-object compiler runs only for programs that declare objects of their own.
    file(STRINGS "${_file}" _moc REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"" LIMIT_COUNT 1)
    if(NOT _moc)
      set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
    endif()
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      LABELS "${_label}"
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZANTO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZANTO_BUILD_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

# Adds every source and header of FOLDER to TARGET, as zanto_add_folder_sources does for the calling
# folder (also for a folder without a CMakeLists.txt of its own).
function(zanto_add_folder_sources_in target folder)
  file(GLOB _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  if(_sources)
    target_sources(${target} PRIVATE ${_sources})
  endif()
  # Unity batches (for the targets built that way) of at most eight files of this folder alone: a
  # file added elsewhere leaves this folder's batches as they were, so names private to a file
  # only ever meet its neighbours'.
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${folder}")
  string(MAKE_C_IDENTIFIER "${_folder}" _folder)
  set(_index 0)
  foreach(_source IN LISTS _sources)
    math(EXPR _batch "${_index} / 8")
    set_source_files_properties("${_source}" TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${_folder}_${_batch}")
    math(EXPR _index "${_index} + 1")
  endforeach()
endfunction()

# Precompiled headers: the library and system headers most files include.
set(ZANTO_CORE_PCH
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QLoggingCategory> <QObject> <QPointer> <QString>
  <QStringList> <QTimer> <QUrl>
  <QCoro/QCoroTask> <nlohmann/json.hpp>)
set(ZANTO_UI_PCH
  <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QScrollArea>
  <QToolButton> <QVBoxLayout> <QWidget>)
# The test programs also share the project headers most of them read (each is a program of its
# own, so nothing else spares them parsing these again).
set(ZANTO_TEST_PCH <QSignalSpy> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>
  "${PROJECT_SOURCE_DIR}/app/core/errors.h" "${PROJECT_SOURCE_DIR}/app/core/json.h"
  "${PROJECT_SOURCE_DIR}/app/data/local/orders_repository.h"
  "${PROJECT_SOURCE_DIR}/app/data/local/settings_repository.h"
  "${PROJECT_SOURCE_DIR}/app/data/local/zanto_database.h" "${PROJECT_SOURCE_DIR}/app/providers.h"
  "${PROJECT_SOURCE_DIR}/app/ui/kit/main_window.h" "${PROJECT_SOURCE_DIR}/app/ui/kit/navigator.h"
  "${PROJECT_SOURCE_DIR}/tests/support/await.h" "${PROJECT_SOURCE_DIR}/tests/support/fake_clock.h"
  "${PROJECT_SOURCE_DIR}/tests/support/shell_fixture.h"
  "${PROJECT_SOURCE_DIR}/tests/support/temp_data_dir.h")
