# Table dialogs: the moves, the opening's change and the split account (database), and the
# dialogs driven by keyboard (offscreen).
list(APPEND ZV_TEST_TABLES_SOURCES test_movimesas.cpp test_separacion.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_dialogosmesa.cpp)
