list(APPEND ZV_SUPPORT_SOURCES scratchdatabase.cpp scratchdatabase.h)
