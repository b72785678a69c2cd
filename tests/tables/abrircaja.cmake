# Opening the cash.
list(APPEND ZV_TEST_TABLES_SOURCES test_aperturacaja.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_abrircaja.cpp)
