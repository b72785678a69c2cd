# The lights over the tables (their service needs an event loop: the GUI test program has one).
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_luces.cpp)
