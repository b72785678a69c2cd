list(APPEND ZV_SUPPORT_SOURCES programoutput.cpp programoutput.h)
