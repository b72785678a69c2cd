# The data of a table screen.
list(APPEND ZV_TEST_TABLES_SOURCES test_datosmesas.cpp)
