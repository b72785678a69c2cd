# Printers that make a failing comparison show values as text (Decimal, Value, QString, dates).
list(APPEND ZV_SUPPORT_SOURCES printers.cpp printers.h)
