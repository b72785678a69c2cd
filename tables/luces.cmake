# The lights over the billiard tables: serial boards, relay boards and WiFi plugs.
list(APPEND ZV_TABLES_SOURCES luces.cpp luces.h luces_p.h)
list(APPEND ZV_TABLES_LIBS Qt6::Network Qt6::SerialPort)
# The lights' question and notice through the windows' message service.
list(APPEND ZV_TABLES_UI_SOURCES avisosluces.cpp avisosluces.h)
