#include "session/session.h"

DoorState App;
