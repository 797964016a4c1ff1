# Every source folder is one library target whose sources are the files in
# that folder, so adding a unit is adding its files; every test folder is one
# GoogleTest executable for the target of the same name.

# duderud_library(<target> DEPS <targets...>)
function(duderud_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# duderud_tests(<target> [LIBS <extra libraries...>] [EXCLUDE <files...>]
#               [PARTS <name> <gtest filter> ...])
# Builds test_<target> from tests/<folder>/*.cpp (less the files named after
# EXCLUDE, which another target builds) and registers it with CTest. Each of
# the PARTS is an entry of its own, <target>_<name>, running the tests its
# filter (patterns joined by ':') names, so that CTest runs it beside the
# others with a limit of its own; the <target> entry runs the rest.
function(duderud_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;PARTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${target} ${sources})
  target_link_libraries(test_${target} PRIVATE ${target} test_support ${ARG_LIBS})
  set(entries ${target})
  set(parts "")
  while(ARG_PARTS)
    list(POP_FRONT ARG_PARTS name filter)
    add_test(NAME ${target}_${name} COMMAND test_${target} --gtest_filter=${filter})
    list(APPEND entries ${target}_${name})
    list(APPEND parts ${filter})
  endwhile()
  if(parts)
    list(JOIN parts ":" filter)
    add_test(NAME ${target} COMMAND test_${target} --gtest_filter=-${filter})
  else()
    add_test(NAME ${target} COMMAND test_${target})
  endif()
  # The limit only catches a program that hangs. The sanitizers
  # (scripts/sanitize.sh runs every program side by side under them) slow the
  # longest programs to many minutes (the journal model's took 19 on a machine
  # busy three times over), so there it is four times as long.
  set(limit 600)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    set(limit 2400)
  endif()
  set_tests_properties(${entries} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DUDERUD_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT ${limit})
endfunction()
