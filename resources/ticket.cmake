# Ticket layouts: the printouts of the cash desk (format in docs/ticket-layouts.md).
list(APPEND ZV_RESOURCE_FILES
    Ticket.rep
    Ticket_salida.rep
    Ticket_inicial.rep
    Ticket_barra.rep
    Ticket_retiro.rep
    Ticket_gastos.rep
    Ticket_dinero.rep
    Ticket_corte.rep
)
