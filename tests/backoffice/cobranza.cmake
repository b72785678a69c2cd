# Receivables window: its movements against the database, and the window driven by keyboard.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_movimientoscxc.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_cobranza_ui.cpp)
