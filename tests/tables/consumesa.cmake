# The consumption screen: lines, time, bar-code reader, close; line and named-order dialogs.
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_consumesa.cpp)
