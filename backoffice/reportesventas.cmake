# The sales reports (by product, cuts, by waiter, by customer): their statements and bands
# (logic) and their filter dialogs (windows).
list(APPEND ZV_BACKOFFICE_SOURCES reportesventas.cpp reportesventas.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES freportesventas.cpp freportesventas.h)
