# The list-report frame.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_marcoreporte.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_filtroreporte.cpp)
