# Users windows, parameters, themes and the about box, and the helpers the windows share.
list(APPEND ZV_CORE_UI_SOURCES
    ayudasventanas.cpp ayudasventanas.h
    usuarios.cpp usuarios.h usuarios.ui
    altasusu.cpp altasusu.h altasusu.ui
    modifusu.cpp modifusu.h modifusu.ui)
list(APPEND ZV_CORE_UI_SOURCES param.cpp param.h param.ui)
list(APPEND ZV_CORE_UI_LIBS zv_print_ui)
list(APPEND ZV_CORE_UI_SOURCES temas.cpp temas.h temas.ui)
list(APPEND ZV_CORE_UI_SOURCES acercade.cpp acercade.h acercade.ui acercade.qrc)
