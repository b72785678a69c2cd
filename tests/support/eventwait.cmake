list(APPEND ZV_SUPPORT_SOURCES eventwait.cpp eventwait.h)
