// A Wine server of the suite's own for its prefix, from the suite's start to
// its end; cmake/wine-server says why a suite needs one.
#pragma once

#include <string>
#include <vector>

// Ends whatever still runs in the prefix, then starts a server that stays
// and boots the prefix in it, making the prefix when it is new. environment
// names the prefix and anything its boot needs (a display). False, with
// what was said in why, when that cannot be done.
bool StartWineServer(const std::string& prefix, const std::vector<std::string>& environment,
                     std::string& why);
// Ends the server and every program of its prefix, and waits until they are gone.
void StopWineServer(const std::string& prefix, const std::vector<std::string>& environment);
