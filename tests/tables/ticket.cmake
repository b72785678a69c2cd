# Tickets: grouping and amount in words (logic); the customer ticket and printing (database, PDF).
list(APPEND ZV_TEST_TABLES_SOURCES test_ticket.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_ticket_impresion.cpp)
