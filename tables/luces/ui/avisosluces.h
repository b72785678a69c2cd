#pragma once

#include "core/services.h"
#include "tables/luces/luces.h"

/// `opciones` with the lights service's question (retry a failed plug switch) and notice (the
/// program not to be trusted) shown through the message service of `services`; left unset
/// without one.
ServicioLuces::Opciones ConMensajes(ServicioLuces::Opciones opciones, const Services &services);
