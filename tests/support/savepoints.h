// The states a visit's files pass through: the door saves as it goes (each
// shot, each message), so a visit cut off in the middle leaves files that
// are neither as before nor as after it. The sound ones are those of a
// caller whose line dropped after some line or key he typed: every save
// point ends in one of them. A file found in none of them is torn.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

namespace savepoints {

// File name -> bytes.
using Files = std::map<std::string, std::string>;
// File name -> every content it has at a save point.
using States = std::map<std::string, std::set<std::string>>;

// Runs the visit once for every prefix of `keys` that ends where a line or
// key ends (after each CR, and before the first), each from the state
// before: `cut_off(prefix)` does it, its input ending after the prefix, and
// returns the files as the door left them (normalised as the caller
// compares them).
inline States OnTheWay(const std::string& keys, const std::function<Files(const std::string& prefix)>& cut_off) {
  States states;
  for (size_t k = 0; k <= keys.size(); ++k) {
    if (k > 0 && keys[k - 1] != '\r') continue;
    for (auto& [name, bytes] : cut_off(keys.substr(0, k))) states[name].insert(bytes);
  }
  return states;
}

inline bool IsOne(const States& states, const std::string& name, const std::string& bytes) {
  auto it = states.find(name);
  return it != states.end() && it->second.count(bytes) > 0;
}

}  // namespace savepoints
