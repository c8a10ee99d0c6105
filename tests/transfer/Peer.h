// SPDX-License-Identifier: GPL-3.0-or-later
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
// Runs another peer (python3, say) found on the PATH the same way.
PeerResult RunProgram(std::vector<std::string> argv, const std::string& input);

// Windows-1252 to UTF-8 from the code page's published table, the five undefined bytes as the
// C1 controls of the same number.
std::string Utf8Of(const std::string& windows1252);
// What a KeePass database can hold of a Windows-1252 field, as UTF-8: XML 1.0 has no other
// control characters than tab, line feed and carriage return.
std::string Carried(const std::string& windows1252);

}  // namespace orvane::test
