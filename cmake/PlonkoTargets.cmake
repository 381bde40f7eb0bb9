# Helpers that keep the per-subsystem CMake files short.
#
# plonko_add_library(name
#     FOLDERS <folders under src/ whose .cpp files belong to the library>
#     [FILES <single .cpp files under src/>]
#     [EXCLUDE <.cpp files under src/ that belong to another library>]
#     [PUBLIC_DEPS <targets>] [PRIVATE_DEPS <targets>]
#     [ALLOW_EMPTY <folders of FOLDERS that may still be missing or empty>])
# Folders are not searched recursively: a sub-folder is named on its own.
# A listed folder that is missing or holds no .cpp file stops the configure
# (a misspelt or moved folder would otherwise drop its sources silently),
# unless it is named in ALLOW_EMPTY: a subsystem whose code is being written.
function(plonko_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;FILES;EXCLUDE;PUBLIC_DEPS;PRIVATE_DEPS;ALLOW_EMPTY" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${PLONKO_SRC_DIR}/${folder}/*.cpp)
    if(NOT found AND NOT folder IN_LIST ARG_ALLOW_EMPTY)
      message(FATAL_ERROR "${name}: source folder src/${folder} is missing or has no .cpp file")
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(f IN LISTS ARG_FILES)
    list(APPEND sources ${PLONKO_SRC_DIR}/${f})
  endforeach()
  foreach(f IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${PLONKO_SRC_DIR}/${f})
  endforeach()
  # A subsystem whose code has not been written yet is an interface library,
  # so that the targets that will use it can already name it.
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PLONKO_SRC_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(PLONKO_UNITY)
      # A library's sources share most of their headers: compiled a batch at a
      # time, each header is read once a batch. File-local names (anonymous
      # namespaces, statics) must then differ between the files of a library.
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PLONKO_SRC_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# plonko_add_test(name
#     LABEL <unit|gl|e2e>
#     FOLDERS <folders under tests/ whose .cpp files make the test program>
#     [FILES <single .cpp files under tests/>]
#     [EXCLUDE <.cpp files under tests/ that belong to another program>]
#     [SHARDS <processes the program's tests are split into under PLONKO_TEST_SHARDS>]
#     LIBS <targets>)
# Every test program gets the fixture and content folders as compile
# definitions and a main that selects SDL's offscreen video and dummy audio
# drivers unless the environment chooses others.
function(plonko_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;SHARDS" "FOLDERS;FILES;EXCLUDE;LIBS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${PLONKO_TESTS_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(f IN LISTS ARG_FILES)
    list(APPEND sources ${PLONKO_TESTS_DIR}/${f})
  endforeach()
  foreach(f IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${PLONKO_TESTS_DIR}/${f})
  endforeach()
  if(NOT sources)
    return()
  endif()
  # Mesa's GL driver leaks a few blocks from a module unloaded before
  # LeakSanitizer reports, so GL test programs switch leak checks off.
  if(ARG_LABEL STREQUAL "gl")
    list(APPEND sources ${PLONKO_TESTS_DIR}/support/NoLeakCheck.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PLONKO_TESTS_DIR})
  target_compile_definitions(${name} PRIVATE
    PLONKO_TEST_FIXTURES_DIR="${PLONKO_TESTS_DIR}/fixtures"
    PLONKO_TEST_CONTENT_DIR="${PLONKO_CONTENT_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} plonko_test_support plonko_test_main GTest::gtest GTest::gmock)
  if(PLONKO_PCH)
    # The test framework's headers are most of what each test file compiles;
    # every program uses the one precompiled with the test main.
    target_precompile_headers(${name} REUSE_FROM plonko_test_main)
  endif()
  if(PLONKO_UNITY)
    # As for the libraries: file-local names must differ between the files of
    # a test program.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A test class derives from its file's fixture, which lives in an
      # anonymous namespace; gcc warns of that outside the main file, and in
      # a batch every test file is included.
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(PLONKO_SANITIZE)
    # The tests' own code is not where the time goes; unoptimised it compiles
    # in a third of the time. The libraries they test keep their -O1.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(PLONKO_TEST_SHARDS)
    # A test process costs a start (and for the gl programs a GL context) of
    # a few tenths of a second under the sanitizers, more than most tests:
    # each program runs as a few shards of its tests (gtest deals them out),
    # by default one for every two source files.
    if(ARG_SHARDS)
      set(shards ${ARG_SHARDS})
    else()
      list(LENGTH sources files)
      math(EXPR shards "(${files} + 1) / 2")
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${name}/${index} COMMAND ${name})
      set_tests_properties(${name}/${index} PROPERTIES LABELS ${ARG_LABEL}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
      if(ARG_LABEL STREQUAL "e2e")
        # The longest shards: ctest starts them first (a fresh build has no
        # timings of its own), so that none is left running alone at the end.
        set_tests_properties(${name}/${index} PROPERTIES COST 100)
      endif()
    endforeach()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()

# Adds every direct sub-folder of the current source folder that has a
# CMakeLists.txt (content generators, tools, benchmarks: one folder each).
function(plonko_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# plonko_add_fuzz_target(name LIBS <targets> [GL])
# A libFuzzer program made from fuzz/<name>.cpp (which defines
# LLVMFuzzerTestOneInput), seeded from the committed corpus fuzz/corpus/<name>/.
# GL programs get an offscreen GL ES context through FuzzSupport. Each one is
# also a short test (label fuzz) that runs for PLONKO_FUZZ_SECONDS; what it
# finds goes to the build folder, never into the committed seeds.
function(plonko_add_fuzz_target name)
  cmake_parse_arguments(ARG "GL" "" "LIBS" ${ARGN})
  set(target fuzz_${name})
  # The support code is compiled once, in fuzz/, for every program.
  add_executable(${target} ${PLONKO_FUZZ_DIR}/${name}.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} fuzz_support orvane_core platform)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${target})
  set(seeds ${PLONKO_FUZZ_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${seeds}")
  endif()
  set(found ${CMAKE_CURRENT_BINARY_DIR}/found/${name})
  file(MAKE_DIRECTORY ${found})
  add_test(NAME ${target}
    COMMAND ${target} -max_total_time=${PLONKO_FUZZ_SECONDS} -timeout=120 -rss_limit_mb=2048
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${found} ${seeds})
  set(env "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;PLONKO_LOG_LEVEL=error")
  # Mesa's driver keeps blocks LeakSanitizer would report.
  if(ARG_GL)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_tests_properties(${target} PROPERTIES LABELS fuzz ENVIRONMENT "${env}")
endfunction()
