# Start-up, main window and calculator.
list(APPEND ZV_TEST_CORE_SOURCES test_arranque.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_principal.cpp test_principal_db.cpp test_calculadora.cpp)
