/*
 * Draws each character of a password independently from one pool and keeps the draw only if every
 * class turns up in it. The classes are fixed alphabets less the excluded characters; joined, they
 * form the pool. Indexes into it come from a buffered reader of the kernel's random source. The
 * request is checked before any drawing, because the drawing loop ends only when a draw succeeds.
 */
#include "front/PasswordGenerator.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "crypto/Error.h"
#include "crypto/Wipe.h"
#include "store/Account.h"

namespace orvane {

namespace {

constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kDigits = "0123456789";
constexpr const char* kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Random bytes from getrandom(2), drawn a block at a time; every block is wiped once used.
class RandomBytes {
public:
    RandomBytes() = default;
    ~RandomBytes() { WipeBytes(block_.data(), block_.size()); }
    RandomBytes(const RandomBytes&) = delete;
    RandomBytes& operator=(const RandomBytes&) = delete;

    unsigned char Next() {
        if (next_ == block_.size()) {
            Refill();
        }
        const unsigned char byte = block_[next_];
        block_[next_++] = 0;
        return byte;
    }

    // A number below bound (1..256), every value equally likely: bytes at or above the
    // largest multiple of bound are drawn again rather than folded in.
    std::size_t Below(const std::size_t bound) {
        // With 94 characters, 256 % 94 is 68 and the limit 188: bytes 188 to 255 are redrawn, and
        // each index has exactly two bytes that give it. A bound of 256 rejects nothing; zero
        // would divide by zero, so the pool must not be empty.
        const std::size_t limit = 256 - 256 % bound;
        for (;;) {
            const std::size_t byte = Next();
            if (byte < limit) {
                return byte % bound;
            }
        }
    }

private:
    void Refill() {
        std::size_t filled = 0;
        while (filled < block_.size()) {
            const ssize_t got = ::getrandom(block_.data() + filled, block_.size() - filled, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero bytes counts as failure too, or the loop could go on forever. next_ still
            // stands at the block's end, so a later call refills first.
            if (got <= 0) {
                throw Error(std::string("The random source failed: ") + std::strerror(errno));
            }
            filled += static_cast<std::size_t>(got);
        }
        next_ = 0;
    }

    std::array<unsigned char, 256> block_{};
    // Starting at the end makes the first Next fill the block, so its initial zeros are never
    // given out.
    std::size_t next_ = block_.size();
};

}  // namespace

std::vector<std::string> PasswordClasses(const PasswordRules& rules) {
    std::vector<const char*> chosen = {kLower, kUpper};
    if (rules.digits) {
        chosen.push_back(kDigits);
    }
    if (rules.symbols) {
        chosen.push_back(kSymbols);
    }
    std::vector<std::string> classes;
    for (const char* const members : chosen) {
        std::string kept;
        for (const char* c = members; *c != '\0'; ++c) {
            if (!rules.exclude.contains(QLatin1Char(*c))) {
                kept += *c;
            }
        }
        if (!kept.empty()) {
            classes.push_back(kept);
        }
    }
    return classes;
}

SecretText GeneratePassword(const PasswordRules& rules) {
    const std::vector<std::string> classes = PasswordClasses(rules);
    if (classes.empty()) {
        throw PasswordRulesRefused("Every character is excluded: no password can be made.");
    }
    if (rules.length < 1 || rules.length > kMaxFieldBytes) {
        throw PasswordRulesRefused("A password is 1 to 189 characters long.");
    }
    // The classes share no character, so each needs a place of its own: with four classes and a
    // length of 3, the loop below would never end.
    if (rules.length < classes.size()) {
        throw PasswordRulesRefused("A password of " + std::to_string(rules.length) +
                                   " characters cannot hold one of " + "each of its " +
                                   std::to_string(classes.size()) + " kinds of characters.");
    }
    std::string pool;
    for (const std::string& members : classes) {
        pool += members;
    }
    RandomBytes random;
    std::string password(rules.length, '\0');
    const ScopedTextWipe wipe(password);
    for (;;) {
        for (char& c : password) {
            c = pool[random.Below(pool.size())];
        }
        // With all four classes whole, a password of 4 passes about once in 15 draws; longer ones
        // pass sooner.
        const bool everyClass =
            std::all_of(classes.begin(), classes.end(), [&password](const std::string& members) {
                return password.find_first_of(members) != std::string::npos;
            });
        if (everyClass) {
            return SecretText(password);
        }
    }
}

}  // namespace orvane
