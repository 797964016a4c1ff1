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

# duderud_tests(<target> [LIBS <extra libraries...>] [EXCLUDE <files...>])
# Builds test_<target> from tests/<folder>/*.cpp (less the files named after
# EXCLUDE, which another target builds) and registers it with CTest.
function(duderud_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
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
  add_test(NAME ${target} COMMAND test_${target})
  # The limit only catches a program that hangs. The sanitizers
  # (scripts/sanitize.sh runs every program side by side under them) slow the
  # longest programs to many minutes (the journal model's took 19 on a machine
  # busy three times over), so there it is four times as long.
  set(limit 600)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    set(limit 2400)
  endif()
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DUDERUD_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT ${limit})
endfunction()
