# Charging, discount and tip: the writes without widgets, and their dialogs.
list(APPEND ZV_TABLES_SOURCES cobro.cpp cobro.h descuento.cpp descuento.h)
