# The lights over the billiard tables: serial boards, relay boards and WiFi plugs.
list(APPEND ZV_TABLES_SOURCES luces.cpp luces.h luces_p.h)
list(APPEND ZV_TABLES_LIBS Qt6::Network Qt6::SerialPort)
