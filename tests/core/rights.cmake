# Rights tree, rights files and their cipher; the rights tree widget and the menu walk.
list(APPEND ZV_TEST_CORE_SOURCES test_rights.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_rights_ui.cpp)
