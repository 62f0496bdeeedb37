# Shared flags for the project's own code (not for third-party headers).
add_library(kr_flags INTERFACE)
target_compile_options(kr_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(KR_WERROR)
  target_compile_options(kr_flags INTERFACE -Werror)
endif()
if(KR_SANITIZE)
  target_compile_options(kr_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kr_flags INTERFACE -fsanitize=address,undefined)
endif()

# kr_library(NAME DIR [LIBS ...]): every .cpp below DIR, public headers rooted at the source tree.
function(kr_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kr_flags ${ARG_LIBS})
endfunction()

# kr_test(NAME DIR LIBS ...): one GoogleTest executable from every .cpp below DIR.
function(kr_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;KR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(kr_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()

# kr_game_package(NAME DIR [DEPENDS package...] [LIBS ...]): a game package is a library of
# every .cpp below game/DIR that may include only its own headers and those of the packages it
# depends on, directly or through them. The check runs before the package compiles, so an
# include that runs the wrong way fails the build with the file and line that holds it.
function(kr_game_package name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  set(root "${PROJECT_SOURCE_DIR}/game/${dir}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.h")
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    # A package waiting for its first source still links as one.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(CONFIGURE OUTPUT "${stub}" CONTENT "// ${name} has no sources yet.\n")
    add_library(${name} STATIC "${stub}")
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kr_flags ${ARG_DEPENDS} ${ARG_LIBS})

  set(allowed ${dir})
  foreach(dep ${ARG_DEPENDS})
    get_target_property(dep_allowed ${dep} KR_PACKAGE_SEES)
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_target_properties(${name} PROPERTIES KR_PACKAGE_SEES "${allowed}")

  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}.includes_checked")
  string(REPLACE ";" "," allowed_arg "${allowed}")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DPACKAGE=${dir} -DALLOWED=${allowed_arg} "-DROOT=${root}" "-DSTAMP=${stamp}"
            -P "${PROJECT_SOURCE_DIR}/cmake/check_package_includes.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/check_package_includes.cmake"
    COMMENT "Checking the includes of game/${dir}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS "${stamp}")
  add_dependencies(${name} ${name}_includes)
endfunction()
