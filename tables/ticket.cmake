# Tickets: the printouts' data (customer ticket, pre-bill) and their printing on the ticket printer.
list(APPEND ZV_TABLES_SOURCES ticket.cpp ticket.h)
list(APPEND ZV_TABLES_LIBS zv_print)
