// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/BreachList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "crypto/Sha1.h"
#include "crypto/Wipe.h"
#include "front/Wording.h"

namespace orvane {

namespace {

constexpr std::size_t kFullHexDigits = 40;
constexpr std::size_t kPrefixDigits = 5;
constexpr std::size_t kSuffixDigits = kFullHexDigits - kPrefixDigits;
// No line of either form is longer: 40 digits, a colon, a count of up to 20 digits, CR LF.
constexpr std::size_t kLongestLine = 64;
// Below this many bytes (some twenty lines) the search reads what is left at once.
constexpr std::uint64_t kScanWindow = 1024;
// A range file of HIBP's holds about two thousand lines of some 40 bytes.
constexpr std::uint64_t kLargestRangeFile = 1U << 20;
// Lines sampled across the sorted file: they tell one ordered by hash from one that is not, and
// each search starts between two of them (a 1 GB file: 128 KB apart, eight reads a search).
constexpr std::uint64_t kMostSamples = 8192;

bool IsHexDigit(const char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char Upper(const char c) {
    return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares hex digits letter case aside, as strcmp does.
int CompareHex(const std::string_view a, const std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Upper(a[i]);
        const char y = Upper(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct Line {
    std::string_view hash;
    std::uint64_t count = 0;
    std::size_t length = 0;  // with its line break
};

// The line at the start of text, of hashes of digits hex digits; nothing when text does not
// start with one. A last line without a line break is taken when atEnd.
std::optional<Line> ParseLine(const std::string_view text, const std::size_t digits,
                              const bool atEnd) {
    if (text.size() < digits + 2 || text[digits] != ':') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digits; ++i) {
        if (!IsHexDigit(text[i])) {
            return std::nullopt;
        }
    }
    Line line{text.substr(0, digits)};
    std::size_t at = digits + 1;
    const std::size_t firstDigit = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (line.count > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        line.count = line.count * 10 + digit;
        ++at;
    }
    if (at == firstDigit) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == '\r') {
        ++at;
    }
    if (at < text.size() && text[at] == '\n') {
        line.length = at + 1;
        return line;
    }
    if (at == text.size() && atEnd) {
        line.length = at;
        return line;
    }
    return std::nullopt;
}

[[noreturn]] void Refuse(const std::string& path) {
    throw BreachListRefused(path + ": " + kBreachListFormatMessage);
}

// The upper-case hex digits of a SHA-1 digest, wiped when it goes.
class DigestHex {
public:
    explicit DigestHex(const std::uint8_t* digest) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < kSha1DigestSize; ++i) {
            hex_[2 * i] = kDigits[digest[i] >> 4];
            hex_[2 * i + 1] = kDigits[digest[i] & 15];
        }
    }
    ~DigestHex() { WipeBytes(hex_.data(), hex_.size()); }
    DigestHex(const DigestHex&) = delete;
    DigestHex& operator=(const DigestHex&) = delete;
    std::string_view View() const { return {hex_.data(), hex_.size()}; }

private:
    std::array<char, kFullHexDigits> hex_{};
};

// A working buffer of file bytes (lines of hashes of the user's passwords among them), wiped
// when it goes.
class WipedBuffer {
public:
    explicit WipedBuffer(const std::size_t size) : bytes_(size) {}
    ~WipedBuffer() { WipeBytes(bytes_.data(), bytes_.size()); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    char* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    void Resize(const std::size_t size) {
        WipeBytes(bytes_.data(), bytes_.size());
        bytes_.assign(size, '\0');
    }

private:
    std::vector<char> bytes_;
};

// The name of a range file ("XXXXX" or "XXXXX.txt"): the last part of path is one.
bool IsRangeFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() == kPrefixDigits + 4 && name.substr(kPrefixDigits) == ".txt") {
        name = name.substr(0, kPrefixDigits);
    }
    return name.size() == kPrefixDigits && std::all_of(name.begin(), name.end(), IsHexDigit);
}

std::string RangeFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

BreachList::BreachList(const std::string& path) : path_(path) {
    if (IsFolder(path)) {
        return;
    }
    ReadOnlyFile file(path);
    // The first line tells the form: a range file stands for its folder.
    WipedBuffer head(kLongestLine);
    const std::size_t got = file.ReadAt(0, head.data(), head.size());
    const std::string_view text(head.data(), got);
    const bool whole = got == file.Size();
    if (ParseLine(text, kFullHexDigits, whole)) {
        sorted_.emplace(std::move(file));
        BuildIndex();
        return;
    }
    if (IsRangeFileName(path) && ParseLine(text, kSuffixDigits, whole)) {
        path_ = RangeFolderOf(path);
        return;
    }
    Refuse(path);
}

std::uint64_t BreachList::CountPassword(const std::string& password) const {
    Sha1Context context;
    const ScopedWipe<Sha1Context> wipeContext(context);
    std::array<std::uint8_t, kSha1DigestSize> digest{};
    const ScopedWipe<std::array<std::uint8_t, kSha1DigestSize>> wipeDigest(digest);
    Sha1Start(context);
    Sha1Feed(context, reinterpret_cast<const std::uint8_t*>(password.data()),
             static_cast<int>(password.size()));
    Sha1Finish(context, digest.data());
    return Count(digest.data());
}

std::uint64_t BreachList::Count(const std::uint8_t* const digest) const {
    const DigestHex hex(digest);
    std::string wiped(hex.View());
    const ScopedTextWipe wipeTarget(wiped);
    return sorted_ ? CountSorted(wiped) : CountInRange(wiped);
}

namespace {

// Where the first line starting at or after at begins (the file's size when none does).
std::uint64_t NextLineStart(const ReadOnlyFile& file, const std::string& path,
                            const std::uint64_t at) {
    if (at == 0) {
        return 0;
    }
    std::array<char, kLongestLine> bytes{};
    const std::size_t got = file.ReadAt(at - 1, bytes.data(), bytes.size());
    const std::string_view text(bytes.data(), got);
    const std::size_t feed = text.find('\n');
    if (feed != std::string_view::npos) {
        return at - 1 + feed + 1;
    }
    if (at - 1 + got == file.Size()) {
        return file.Size();
    }
    Refuse(path);
}

// The line that starts at start.
Line LineAt(const ReadOnlyFile& file, const std::string& path, const std::uint64_t start,
            std::array<char, kLongestLine>& bytes) {
    const std::size_t got = file.ReadAt(start, bytes.data(), bytes.size());
    const std::optional<Line> line =
        ParseLine(std::string_view(bytes.data(), got), kFullHexDigits, start + got == file.Size());
    if (!line) {
        Refuse(path);
    }
    return *line;
}

// The count of the line for target among the lines of text (a whole number of them), in
// digits-digit hashes; 0 when none holds it.
std::uint64_t ScanLines(const std::string_view text, const std::string_view target,
                        const std::size_t digits, const bool endsFile, const std::string& path) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::optional<Line> line = ParseLine(text.substr(at), digits, endsFile);
        if (!line) {
            Refuse(path);
        }
        if (CompareHex(line->hash, target) == 0) {
            return line->count;
        }
        at += line->length;
    }
    return 0;
}

}  // namespace

void BreachList::BuildIndex() {
    const ReadOnlyFile& file = *sorted_;
    std::array<char, kLongestLine> bytes{};
    const std::uint64_t samples =
        std::clamp<std::uint64_t>(file.Size() / (4 * kScanWindow), 1, kMostSamples);
    index_.reserve(static_cast<std::size_t>(samples) + 1);
    for (std::uint64_t i = 0; i <= samples; ++i) {
        // The last sample is one of the file's last lines.
        const std::uint64_t at = i == samples
                                     ? (file.Size() > kLongestLine ? file.Size() - kLongestLine : 0)
                                     : file.Size() / samples * i;
        const std::uint64_t start = NextLineStart(file, path_, at);
        if (start >= file.Size() || (!index_.empty() && start < index_.back().end)) {
            continue;
        }
        const Line line = LineAt(file, path_, start, bytes);
        Sample sample;
        std::transform(line.hash.begin(), line.hash.end(), sample.hash.begin(), Upper);
        sample.start = start;
        sample.end = start + line.length;
        sample.count = line.count;
        if (!index_.empty() && CompareHex({index_.back().hash.data(), kFullHexDigits},
                                          {sample.hash.data(), kFullHexDigits}) > 0) {
            throw BreachListRefused(path_ + ": " + kBreachListOrderMessage);
        }
        index_.push_back(sample);
    }
}

std::uint64_t BreachList::CountSorted(const std::string& hex) const {
    const ReadOnlyFile& file = *sorted_;
    // Each step reads once: the byte before the middle, the rest of the line it falls in, and
    // the whole line after it.
    std::array<char, kScanWindow + 2 * kLongestLine> bytes{};
    const ScopedWipe<std::array<char, kScanWindow + 2 * kLongestLine>> wipe(bytes);
    // Every line starting before lo holds a smaller hash, every line starting at hi or after a
    // greater one; lo is a line's start. The search starts between the two samples around hex.
    const auto after =
        std::lower_bound(index_.begin(), index_.end(), std::string_view(hex),
                         [](const Sample& sample, const std::string_view target) {
                             return CompareHex({sample.hash.data(), kFullHexDigits}, target) < 0;
                         });
    if (after != index_.end() && CompareHex({after->hash.data(), kFullHexDigits}, hex) == 0) {
        return after->count;
    }
    std::uint64_t lo = after == index_.begin() ? 0 : std::prev(after)->end;
    std::uint64_t hi = after == index_.end() ? file.Size() : after->start;
    while (hi - lo > kScanWindow) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const std::size_t got = file.ReadAt(mid - 1, bytes.data(), 2 * kLongestLine);
        const std::string_view text(bytes.data(), got);
        const std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos || feed >= kLongestLine) {
            if (mid - 1 + got == file.Size()) {
                hi = mid;  // no line starts after mid
                continue;
            }
            Refuse(path_);
        }
        const std::uint64_t start = mid + feed;
        if (start >= hi) {
            hi = mid;
            continue;
        }
        const std::optional<Line> line =
            ParseLine(text.substr(feed + 1), kFullHexDigits, mid - 1 + got == file.Size());
        if (!line) {
            Refuse(path_);
        }
        const int order = CompareHex(line->hash, hex);
        if (order == 0) {
            return line->count;
        }
        if (order < 0) {
            lo = start + line->length;
        } else {
            hi = start;
        }
    }
    // The lines starting in [lo, hi), read at once: the last may run past hi.
    const std::size_t got =
        file.ReadAt(lo, bytes.data(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(
                        hi - lo + kLongestLine, kScanWindow + 2 * kLongestLine)));
    std::string_view text(bytes.data(), got);
    const auto inWindow = static_cast<std::size_t>(hi - lo);
    if (inWindow > 0 && inWindow < text.size()) {
        // Up to the first line that starts at hi or after.
        const std::size_t feed = text.find('\n', inWindow - 1);
        text = text.substr(0, feed == std::string_view::npos ? text.size() : feed + 1);
    } else if (inWindow == 0) {
        text = {};
    }
    return ScanLines(text, hex, kFullHexDigits, lo + text.size() == file.Size(), path_);
}

std::uint64_t BreachList::CountInRange(const std::string& hex) const {
    const std::string prefix = hex.substr(0, kPrefixDigits);
    const auto openRange = [&]() -> std::optional<ReadOnlyFile> {
        std::optional<ReadOnlyFile> named =
            ReadOnlyFile::OpenIfPresent(path_ + "/" + prefix + ".txt");
        if (named) {
            return named;
        }
        return ReadOnlyFile::OpenIfPresent(path_ + "/" + prefix);
    };
    const std::optional<ReadOnlyFile> range = openRange();
    if (!range) {
        throw BreachListRefused(path_ + ": " + kBreachFolderIncompleteMessage + " (" + prefix +
                                ".txt)");
    }
    // A range file holds some hundreds of lines: read whole; a larger file is none.
    if (range->Size() > kLargestRangeFile) {
        Refuse(path_ + "/" + prefix);
    }
    WipedBuffer bytes(static_cast<std::size_t>(range->Size()));
    const std::size_t got = range->ReadAt(0, bytes.data(), bytes.size());
    std::string suffix = hex.substr(kPrefixDigits);
    const ScopedTextWipe wipeSuffix(suffix);
    return ScanLines(std::string_view(bytes.data(), got), suffix, kSuffixDigits, true,
                     path_ + "/" + prefix);
}

}  // namespace orvane
