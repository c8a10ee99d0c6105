#pragma once

#include <string>
#include <vector>

// keepassxc-cli, the independent peer: run with its answers on standard input, no terminal.
namespace orvane::test {

struct PeerResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs keepassxc-cli with args, input on standard input; -1 when it had to be killed.
PeerResult RunPeer(const std::vector<std::string>& args, const std::string& input);

}  // namespace orvane::test
