#include "door/state.h"

DoorState App;
