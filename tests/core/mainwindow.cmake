# Start-up, main window and calculator.
list(APPEND ZV_TEST_CORE_SOURCES test_arranque.cpp test_estacion.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_principal.cpp test_principal_db.cpp test_calculadora.cpp)
# Runs the data layer's fb_limbo_writer, built beside it.
list(APPEND ZV_TEST_CORE_SOURCES test_pendientes.cpp)
