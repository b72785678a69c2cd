# Tickets: the printouts' data (customer ticket, pre-bill) and their printing on the ticket printer;
# the windows' side (busy window, the notice without a printer) in the windows' library.
list(APPEND ZV_TABLES_SOURCES ticket.cpp ticket.h)
list(APPEND ZV_TABLES_LIBS zv_print)
list(APPEND ZV_TABLES_UI_SOURCES imprimeticket.cpp imprimeticket.h)
list(APPEND ZV_TABLES_UI_LIBS zv_print_ui)
