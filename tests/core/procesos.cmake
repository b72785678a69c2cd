# Form and process routines.
list(APPEND ZV_TEST_CORE_SOURCES test_procesos.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_procesos_formas.cpp)
