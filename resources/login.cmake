# The animated key of the login dialog and the supervisor prompt.
list(APPEND ZV_RESOURCE_FILES llave.gif)
