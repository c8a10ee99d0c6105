// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::test {

// Keeps a copy of every range the program wipes while it lives (through the wiping seam of
// crypto/Wipe.h), so a test can tell which secrets were wiped. Its copies are wiped in turn.
class WipeRecorder {
public:
    WipeRecorder();
    ~WipeRecorder();
    WipeRecorder(const WipeRecorder&) = delete;
    WipeRecorder& operator=(const WipeRecorder&) = delete;

    // True when some wiped range held needle.
    bool Wiped(const std::string& needle) const;
    // How many wiped ranges of exactly size bytes held needle.
    std::size_t CountWiped(std::size_t size, const std::string& needle) const;

private:
    static void Observe(const void* data, std::size_t size);
};

// While it lives, looks into every heap block the process frees (the test binary replaces the
// global operator new and delete) for the given secrets: a secret found there was released
// without being wiped. Secrets shorter than 16 bytes live inside a std::string itself, not on
// the heap, unless something (a vector) holds the string. Give it a named vector that outlives
// it: the copies of a braced list would be freed, unwiped, once the watch is on.
class FreedSecretWatch {
public:
    explicit FreedSecretWatch(const std::vector<std::string>& secrets);
    ~FreedSecretWatch();
    FreedSecretWatch(const FreedSecretWatch&) = delete;
    FreedSecretWatch& operator=(const FreedSecretWatch&) = delete;

    // The indexes (into the secrets given) of those found in freed blocks so far.
    std::vector<std::size_t> Released() const;

private:
    std::vector<std::string> secrets_;
};

}  // namespace orvane::test
