// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/PasswordGenerator.h"

#include <sys/random.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "crypto/Error.h"
#include "crypto/Wipe.h"
#include "front/Charset.h"
#include "store/Account.h"

namespace orvane {

namespace {

// Turns rules into a random password or passphrase, and works out the strength in bits that the
// same rules give. A generator and its strength function share one check, CheckedClasses or
// CheckedSeparator, so both refuse the same requests and the code after the check can rely on a
// non-empty pool and at least one character or word. RandomBytes turns kernel random bytes into
// evenly spread indexes, which pick characters from the pool or words from the list. The word list
// is loaded at first use and then kept.
constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kDigits = "0123456789";
// The four sets share no character (26 + 26 + 10 + 32 = 94). The strength formula adds up class
// sizes and depends on this.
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
        // Each byte is cleared as it is handed out, so what has been used does not linger until
        // the block is refilled.
        block_[next_++] = 0;
        return byte;
    }

    // A number below bound (1..65536), every value equally likely: one byte for a bound up to
    // 256, else two; values at or above the largest multiple of bound are drawn again rather
    // than folded in.
    std::size_t Below(const std::size_t bound) {
        // With bound 94, limit is 256 - 68 = 188: 150 gives 56, while 200 is drawn again, as
        // folding it in would favour the low indexes. With 7776 words two bytes are needed, and
        // limit is 62208.
        const std::size_t range = bound <= 256 ? 256 : 65536;
        const std::size_t limit = range - range % bound;
        for (;;) {
            std::size_t value = Next();
            if (range > 256) {
                value = value << 8 | Next();
            }
            if (value < limit) {
                return value % bound;
            }
        }
    }

private:
    void Refill() {
        std::size_t filled = 0;
        while (filled < block_.size()) {
            const ssize_t got = ::getrandom(block_.data() + filled, block_.size() - filled, 0);
            // A signal may interrupt the call before it delivers anything; that is no failure, so
            // the call is repeated.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                throw Error(std::string("The random source failed: ") + std::strerror(errno));
            }
            filled += static_cast<std::size_t>(got);
        }
        // Set only once the block is full: if the source throws, next_ still points past the end
        // and the next call starts a new refill.
        next_ = 0;
    }

    std::array<unsigned char, 256> block_{};
    // Starting at the end makes the first Next() fill the block, so its initial zeros are never
    // handed out as random.
    std::size_t next_ = block_.size();
};

}  // namespace

std::vector<std::string> PasswordClasses(const PasswordRules& rules) {
    std::vector<const char*> chosen;
    if (rules.lower) {
        chosen.push_back(kLower);
    }
    if (rules.upper) {
        chosen.push_back(kUpper);
    }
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
        // An emptied class must go: no password could hold one of its characters, and
        // GeneratePassword would draw for ever.
        if (!kept.empty()) {
            classes.push_back(kept);
        }
    }
    return classes;
}

namespace {

// The classes of rules, once the request is one a password can meet.
std::vector<std::string> CheckedClasses(const PasswordRules& rules) {
    std::vector<std::string> classes = PasswordClasses(rules);
    if (classes.empty()) {
        throw PasswordRulesRefused("Every character is excluded: no password can be made.");
    }
    if (rules.length < 1 || rules.length > kMaxFieldBytes) {
        throw PasswordRulesRefused("A password is 1 to 189 characters long.");
    }
    // Four classes and a length of 3 are refused here, because the loop in GeneratePassword ends
    // only if some password can hold every class.
    if (rules.length < classes.size()) {
        throw PasswordRulesRefused("A password of " + std::to_string(rules.length) +
                                   " characters cannot hold one of " + "each of its " +
                                   std::to_string(classes.size()) + " kinds of characters.");
    }
    return classes;
}

}  // namespace

SecretText GeneratePassword(const PasswordRules& rules) {
    const std::vector<std::string> classes = CheckedClasses(rules);
    std::string pool;
    for (const std::string& members : classes) {
        pool += members;
    }
    RandomBytes random;
    std::string password(rules.length, '\0');
    const ScopedTextWipe wipe(password);
    for (;;) {
        // Each attempt overwrites the same buffer, so rejected draws leave no further copies of
        // themselves.
        for (char& c : password) {
            c = pool[random.Below(pool.size())];
        }
        // The tightest request, 4 characters from all four full classes, succeeds in about 1 of 15
        // draws; longer passwords need far fewer.
        const bool everyClass =
            std::all_of(classes.begin(), classes.end(), [&password](const std::string& members) {
                return password.find_first_of(members) != std::string::npos;
            });
        if (everyClass) {
            return SecretText(password);
        }
    }
}

double PasswordStrengthBits(const PasswordRules& rules) {
    const std::vector<std::string> classes = CheckedClasses(rules);
    std::size_t pool = 0;
    for (const std::string& members : classes) {
        pool += members.size();
    }
    // Inclusion and exclusion over the classes a draw may miss, each term taken relative to
    // pool^length so that no power overflows: the passwords that hold every class are
    // pool^length * sum over the sets S of missed classes of (-1)^|S| (1 - |S's characters| /
    // pool)^length.
    const auto length = static_cast<double>(rules.length);
    double share = 0;
    const std::size_t sets = std::size_t{1} << classes.size();
    // Each bit of set marks one class as missed. For lower case and digits at length 2 the terms
    // are 1 - (26/36)^2 - (10/36)^2 + 0 = 520/1296, which matches the 2 * 26 * 10 = 520 passwords
    // holding both. The set of all classes adds 0, because length is at least 1.
    for (std::size_t set = 0; set < sets; ++set) {
        std::size_t missed = 0;
        int sign = 1;
        for (std::size_t c = 0; c < classes.size(); ++c) {
            if ((set >> c & 1U) != 0) {
                missed += classes[c].size();
                sign = -sign;
            }
        }
        share +=
            sign * std::pow(1.0 - static_cast<double>(missed) / static_cast<double>(pool), length);
    }
    // Adding logarithms avoids forming pool^length: in the example above, log2(1296) +
    // log2(520/1296) = log2(520), about 9.02 bits.
    return length * std::log2(static_cast<double>(pool)) + std::log2(share);
}

namespace {

constexpr std::size_t kWordListSize = 7776;

std::vector<std::string> LoadWords() {
    QFile file(QStringLiteral(":/orvane/words/eff_large_wordlist.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error("The word list of passphrases is missing from the program");
    }
    std::vector<std::string> words;
    words.reserve(kWordListSize);
    // Each line: the five dice of the word, a tab, the word.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // The empty piece after a final line break has no tab and is skipped.
        if (tab >= 0) {
            words.push_back(line.mid(tab + 1).trimmed().toStdString());
        }
    }
    if (words.size() != kWordListSize) {
        throw Error("The word list of passphrases is damaged");
    }
    return words;
}

// The separator's bytes, for a request a passphrase can meet.
std::string CheckedSeparator(const PassphraseRules& rules) {
    if (rules.words < 1) {
        throw PasswordRulesRefused("A passphrase has one word or more.");
    }
    // Tested first so that the caller gets PasswordRulesRefused; ToWindows1252 would throw a plain
    // Error for the same separator.
    if (!IsWindows1252(rules.separator)) {
        throw PasswordRulesRefused(
            "The separator holds a character that cannot be stored (only characters of the "
            "Western European character set, Windows-1252).");
    }
    const std::string separator = ToWindows1252(rules.separator);
    // The longest word stands for every word, so a request is accepted or refused whatever is
    // drawn. With 9-byte words, a one-byte separator and 189 bytes of room, 19 words fit (171 +
    // 18) and 20 do not (180 + 19).
    std::size_t longest = 0;
    for (const std::string& word : PassphraseWords()) {
        longest = std::max(longest, word.size());
    }
    if (rules.words * longest + (rules.words - 1) * separator.size() > kMaxFieldBytes) {
        throw PasswordRulesRefused("A passphrase of " + std::to_string(rules.words) +
                                   " words might not fit in a field (189 characters).");
    }
    return separator;
}

}  // namespace

const std::vector<std::string>& PassphraseWords() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const std::vector<std::string> words = LoadWords();
    return words;
}

SecretText GeneratePassphrase(const PassphraseRules& rules) {
    const std::string separator = CheckedSeparator(rules);
    const std::vector<std::string>& words = PassphraseWords();
    RandomBytes random;
    std::string phrase;
    const ScopedTextWipe wipe(phrase);
    // Room for the longest phrase is taken before the first word, because a string that grows
    // moves to a new buffer and leaves the words so far in the freed one.
    phrase.reserve(kMaxFieldBytes);
    for (std::size_t i = 0; i < rules.words; ++i) {
        if (i > 0) {
            phrase += separator;
        }
        phrase += words[random.Below(words.size())];
    }
    return SecretText(phrase);
}

double PassphraseStrengthBits(const PassphraseRules& rules) {
    // Called only for its refusals. The separator is fixed by the rules and adds no strength: 6
    // words of 7776 give 6 * 12.92, about 77.5 bits.
    CheckedSeparator(rules);
    return static_cast<double>(rules.words) *
           std::log2(static_cast<double>(PassphraseWords().size()));
}

}  // namespace orvane
