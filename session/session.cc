#include "session/session.h"

DoorState App;

bool IsCaller(const std::string& stored_name) {
  return stored_name != "**" && !stored_name.empty() && stored_name == App.CallerName;
}
