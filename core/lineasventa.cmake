# Sale lines: numbering and adding a line, retrying another station's lock on the sale.
list(APPEND ZV_CORE_SOURCES lineasventa.cpp lineasventa.h)
