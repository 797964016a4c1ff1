# The journal as libxml2, a conforming XML parser of its own, reads it: what
# the journal reader's tests and fuzz target hold its reading against, and
# the property they ask of it. Made once, by whichever of them is configured
# first.
if(NOT TARGET reference_journal)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(REFERENCE_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
  add_library(reference_journal STATIC ${PROJECT_SOURCE_DIR}/tests/support/ReferenceJournal.h
    ${PROJECT_SOURCE_DIR}/tests/support/ReferenceJournal.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/JournalProperty.h
    ${PROJECT_SOURCE_DIR}/tests/support/JournalProperty.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/DayNamespaces.h
    ${PROJECT_SOURCE_DIR}/tests/support/DayNamespaces.cpp)
  target_include_directories(reference_journal PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(reference_journal PUBLIC journal_model PRIVATE PkgConfig::REFERENCE_LIBXML2)
endif()
