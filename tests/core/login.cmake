# Passwords, the login logic, the first administrator; the login dialog and the supervisor prompt.
list(APPEND ZV_TEST_CORE_SOURCES test_acceso.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_acceso_ui.cpp)
list(APPEND ZV_TEST_CORE_LIBS zv_initdb)
