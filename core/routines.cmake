# Text, number and money routines.
list(APPEND ZV_CORE_SOURCES rutinas.cpp rutinas.h)
