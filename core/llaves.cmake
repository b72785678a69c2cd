# Dataset key routines.
list(APPEND ZV_CORE_SOURCES llaves.cpp llaves.h)
