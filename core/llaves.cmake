# Dataset key routines.
list(APPEND ZV_CORE_SOURCES llaves.cpp llaves.h)
# The lookup combo over a catalog list, for the report filters.
list(APPEND ZV_CORE_UI_SOURCES catalogos/ui/combolookup.cpp catalogos/ui/combolookup.h)
