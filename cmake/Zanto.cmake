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

# The "clock" label: test programs whose rules read the local day, the year or the zone run again
# with the machine's clock and zone faked, at the moments a till meets them (just after and just
# before local midnight, the last minutes of a year, both daylight-saving changes, zones far west
# and far east of UTC, and the eve of a day that starts at 01:00 because the clocks skip midnight).
# Each moment is "name|zone|local start". A file asks for these runs with a line
# "// ctest-clock: GTEST_FILTER [MOMENT...]": its tests that depend on the time ("*" for all), at
# the moments named (every one when none is).
#
# libfaketime is preloaded with a start-at time ("@..."), so the wall clock starts at the moment
# and then runs at its real pace: a frozen time ("YYYY-MM-DD hh:mm:ss") would stop every wait
# that reads the wall clock. The monotonic clock is left alone (FAKETIME_DONT_FAKE_MONOTONIC=1):
# faked, it jumps to the moment's count of seconds while the kernel keeps counting the real one,
# so a deadline handed to the kernel is hours or years away (a 300 ms std::condition_variable wait
# did not end within 10 s), and Qt's timers, the event loop's time-outs, QDeadlineTimer (behind
# waitUntil) and the thread pool's waits all count on that clock. Only the calendar moves; every
# wait keeps its real length. The multi-threaded variant of the library serialises its own
# bookkeeping, since the database and pool threads read the time too. Each test program starts
# the moment afresh (ctest is not preloaded, so no start is shared from above), and the programs a
# test starts share their parent's; the test's main checks that the clock reads the moment's
# instant or a little after it (tests/support/faked_moment.h), so a preload that did not take fails
# instead of passing at the real time. The sanitized build runs the moments too.
set(ZANTO_CLOCK_MOMENTS
  "after_midnight|Africa/Casablanca|2026-06-10 00:05:00"
  "before_midnight|Europe/Paris|2026-06-10 23:55:00"
  "new_year|Europe/Paris|2026-12-31 23:55:00"
  "spring_forward|Europe/Paris|2027-03-28 01:55:00"
  "fall_back|Europe/Paris|2026-10-25 02:55:00"
  "los_angeles_evening|America/Los_Angeles|2026-07-15 21:00:00"
  "kiritimati_morning|Pacific/Kiritimati|2026-07-15 07:00:00"
  "midnight_skipped|America/Santiago|2026-09-05 23:55:00")
find_file(ZANTO_LIBFAKETIME libfaketimeMT.so.1
  PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime" /usr/lib/faketime /usr/local/lib/faketime
  NO_DEFAULT_PATH)
# What puts a program at a moment ("zone|local start"), as OUT: a list of changes to the caller's
# environment in the form of ENVIRONMENT_MODIFICATION ("NAME=set:VALUE"...). A start shared from a
# process above (ctest itself run under the preload) would stand in for the program's own, so it
# is unset. In the sanitized build, AddressSanitizer's allocator reads the clock while the runtime
# starts, before main, to time its returns of memory to the system; preloaded, libfaketime sets
# itself up inside that read through an allocator not yet ready, and the program dies of a double
# free. Never returning memory on a timer keeps the clock out of the allocator's start; the option
# goes after the caller's own (scripts/test.sh's), which it leaves as they are.
function(zanto_clock_environment out moment)
  string(REPLACE "|" ";" _parts "${moment}")
  list(GET _parts 1 _zone)
  list(GET _parts 2 _start)
  set(_changes "TZ=set:${_zone}" "LD_PRELOAD=set:${ZANTO_LIBFAKETIME}" "FAKETIME=set:@${_start}"
    "FAKETIME_DONT_FAKE_MONOTONIC=set:1" "FAKETIME_SHARED=unset:" "ZANTO_FAKED_LOCAL_TIME=set:${_start}")
  if(ZANTO_SANITIZE)
    list(APPEND _changes "ASAN_OPTIONS=string_append::allocator_release_to_os_interval_ms=-1")
  endif()
  set(${out} ${_changes} PARENT_SCOPE)
endfunction()
# scripts/clock_sweep.py runs the whole suite at each moment: one a line, its name then its
# changes to the environment, separated by tabs.
set(_zanto_moments "")
foreach(_moment IN LISTS ZANTO_CLOCK_MOMENTS)
  string(REPLACE "|" ";" _parts "${_moment}")
  list(GET _parts 0 _name)
  zanto_clock_environment(_changes "${_moment}")
  string(REPLACE ";" "\t" _changes "${_changes}")
  string(APPEND _zanto_moments "${_name}\t${_changes}\n")
endforeach()
file(WRITE "${PROJECT_BINARY_DIR}/clock_moments.txt" "${_zanto_moments}")

# What every test run sees: widgets offscreen, the source and build folders, and the one test file
# of its program whose tests it runs (tests/main/test_main.cpp reads ZANTO_TEST_FILE).
function(zanto_test_environment out file)
  get_filename_component(_file "${file}" NAME)
  set(${out} "QT_QPA_PLATFORM=offscreen;ZANTO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZANTO_BUILD_DIR=${PROJECT_BINARY_DIR};ZANTO_TEST_FILE=${_file}"
    PARENT_SCOPE)
endfunction()

# Registers a ctest entry NAME that runs the tests of FILE in PROGRAM (its folder's program) under
# LABEL, with COST (0 when not given), the program's ARGS and the extra ENVIRONMENT entries.
function(zanto_add_file_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _test "" "PROGRAM;FILE;LABEL;COST" "ARGS;ENVIRONMENT")
  zanto_test_environment(_environment "${_test_FILE}")
  list(APPEND _environment ${_test_ENVIRONMENT})
  if(NOT _test_COST)
    set(_test_COST 0)
  endif()
  add_test(NAME ${name} COMMAND ${_test_PROGRAM} ${_test_ARGS})
  set_tests_properties(${name} PROPERTIES
    LABELS "${_test_LABEL}"
    TIMEOUT 600
    COST ${_test_COST}
    ENVIRONMENT "${_environment}")
endfunction()

# Registers the runs of FILE's tests in PROGRAM under the "clock" label, one per moment of MOMENTS
# (names; every moment when empty), each with its tests that match FILTER; NAME is the entries'
# stem. Without libfaketime each run fails saying so (scripts/install_deps.sh installs it).
function(zanto_add_clock_runs name program file filter moments)
  set(_known "")
  foreach(_moment IN LISTS ZANTO_CLOCK_MOMENTS)
    string(REPLACE "|" ";" _parts "${_moment}")
    list(GET _parts 0 _name)
    list(APPEND _known ${_name})
  endforeach()
  foreach(_name IN LISTS moments)
    if(NOT _name IN_LIST _known)
      message(FATAL_ERROR "${name}: no moment \"${_name}\" in ZANTO_CLOCK_MOMENTS (${_known})")
    endif()
  endforeach()
  foreach(_moment IN LISTS ZANTO_CLOCK_MOMENTS)
    string(REPLACE "|" ";" _parts "${_moment}")
    list(GET _parts 0 _name)
    if(moments AND NOT _name IN_LIST moments)
      continue()
    endif()
    set(_test "${name}_at_${_name}")
    if(NOT ZANTO_LIBFAKETIME)
      add_test(NAME ${_test} COMMAND ${CMAKE_COMMAND} -E echo
        "libfaketime (Debian package faketime) is missing: scripts/install_deps.sh installs it")
      set_tests_properties(${_test} PROPERTIES LABELS clock WILL_FAIL TRUE)
      continue()
    endif()
    zanto_add_file_test(${_test} PROGRAM ${program} FILE "${file}" LABEL clock
      ARGS "--gtest_filter=${filter}")
    zanto_clock_environment(_changes "${_moment}")
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT_MODIFICATION "${_changes}")
  endforeach()
endfunction()

# The value of FILE's line "// ctest-KEY: VALUE" where VALUE matches PATTERN, as OUT (empty when the
# file has none).
function(_zanto_test_directive out file key pattern)
  file(STRINGS "${file}" _line REGEX "^// ctest-${key}: ${pattern}" LIMIT_COUNT 1)
  if(_line)
    string(REGEX REPLACE "^// ctest-${key}: (${pattern}).*" "\\1" _line "${_line}")
  endif()
  set(${out} "${_line}" PARENT_SCOPE)
endfunction()

# One test program for the *_test.cpp files of the calling folder, test_<folder> (tests/ui/sales
# gives test_ui_sales), and one ctest entry for each file, test_<folder>_<file> under LABEL, running
# that file's tests alone in a process of its own. The files are compiled in unity batches of eight:
# a test file's own compile was mostly the same headers' templates instantiated again, and one
# batch does that once for eight files (the tests' build took a third of the time it took with a
# program a file). A file's private names therefore live beside its batch neighbours': give them
# names of the file's own.
#
# A file can choose another label with a line "// ctest-label: NAME", and ask for runs at faked
# moments with a line "// ctest-clock: GTEST_FILTER [MOMENT...]" (zanto_add_clock_runs).
#
# A long file can ask to be run as N parts with a line "// ctest-parts: N": N ctest entries
# (NAME_part_I_of_N) each run its share of the tests (GoogleTest's own sharding, every test in
# exactly one part), so the parallel run is not held by one program at its end. The parts are given
# the highest cost, and ctest starts the costliest entries first when it has no times of its own
# yet (a fresh build folder): the long parts begin with the run instead of closing it. Another long
# file says so with a line "// ctest-cost: N" (N about its seconds), and is started early too.
function(zanto_add_folder_tests label)
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" _prefix "${_rel}")
  set(_program "test_${_prefix}")
  add_executable(${_program} ${_tests})
  target_link_libraries(${_program} PRIVATE zanto_test_support zanto_test_main)
  target_precompile_headers(${_program} REUSE_FROM zanto_test_main)
  set_target_properties(${_program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # The meta-object compiler runs only for programs that declare objects of their own.
  set(_moc OFF)
  foreach(_file IN LISTS _tests)
    get_filename_component(_name "${_file}" NAME_WE)
    set(_entry "test_${_prefix}_${_name}")
    file(STRINGS "${_file}" _declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"" LIMIT_COUNT 1)
    if(_declares)
      set(_moc ON)
    endif()
    # A compile check ("// ctest-compile-check: yes") runs the compiler over our sources, none of
    # our code: the sanitizers would watch only the test's own few lines, so the sanitized build
    # compiles it and leaves its run to the normal build's suite, where it checks the same.
    _zanto_test_directive(_compile_check "${_file}" compile-check "yes")
    if(_compile_check AND ZANTO_SANITIZE)
      continue()
    endif()
    _zanto_test_directive(_label "${_file}" label "[a-z0-9]+")
    if(NOT _label)
      set(_label "${label}")
    endif()
    _zanto_test_directive(_cost "${_file}" cost "[0-9]+")
    _zanto_test_directive(_parts "${_file}" parts "[0-9]+")
    if(_parts AND _parts GREATER 1)
      math(EXPR _last "${_parts} - 1")
      foreach(_index RANGE ${_last})
        math(EXPR _number "${_index} + 1")
        zanto_add_file_test(${_entry}_part_${_number}_of_${_parts} PROGRAM ${_program} FILE "${_file}"
          LABEL "${_label}" COST 1000 ENVIRONMENT "GTEST_TOTAL_SHARDS=${_parts}" "GTEST_SHARD_INDEX=${_index}")
      endforeach()
    else()
      zanto_add_file_test(${_entry} PROGRAM ${_program} FILE "${_file}" LABEL "${_label}" COST ${_cost})
    endif()
    _zanto_test_directive(_clock "${_file}" clock "[^ ]+.*")
    if(_clock)
      separate_arguments(_clock UNIX_COMMAND "${_clock}")
      list(POP_FRONT _clock _filter)
      zanto_add_clock_runs(${_entry} ${_program} "${_file}" "${_filter}" "${_clock}")
    endif()
  endforeach()
  set_target_properties(${_program} PROPERTIES AUTOMOC ${_moc})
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
