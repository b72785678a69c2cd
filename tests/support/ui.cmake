# The scripted message service.
list(APPEND ZV_SUPPORT_SOURCES scriptedmessages.cpp scriptedmessages.h)
list(APPEND ZV_SUPPORT_LIBS zv_messages)
