// SPDX-License-Identifier: GPL-3.0-or-later
// The copies of a password that the copy command makes for the clipboard: once the clipboard is
// emptied, none is left in the program's memory. The store is written by the oracle in a forked
// child, and the memory scan holds the password only masked, so every copy it finds is the
// program's. (The wiping seam's test, which needs the clear text, runs after it.)
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "tests/store/SecretWatch.h"
#include "tests/support/Child.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

constexpr std::uint8_t kMask = 0x5A;

// The password in Windows-1252, each byte XOR kMask. "é" makes its UTF-8 form differ from its
// single-byte one; no byte lies in 0x80..0x9F, so its UTF-16 units are its bytes.
constexpr auto Masked(const char (&clear)[27]) {
    std::array<std::uint8_t, 26> masked{};
    for (std::size_t i = 0; i < masked.size(); ++i) {
        masked[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(clear[i]) ^ kMask);
    }
    return masked;
}
constexpr auto kMaskedPassword = Masked("Quartz-Lantern \xE9 4471 Noon");

// The three forms the password can take in memory, masked: Windows-1252 (the store's), UTF-16
// (Qt's texts), UTF-8 (the clipboard's bytes for other programs).
struct MaskedForms {
    std::vector<std::uint8_t> single, utf16, utf8;
};
MaskedForms Forms() {
    MaskedForms forms;
    for (const std::uint8_t m : kMaskedPassword) {
        const auto byte = static_cast<std::uint8_t>(m ^ kMask);
        forms.single.push_back(m);
        forms.utf16.push_back(m);
        forms.utf16.push_back(kMask);  // the high byte of a unit below 0x100
        if (byte < 0x80) {
            forms.utf8.push_back(m);
        } else {
            forms.utf8.push_back(static_cast<std::uint8_t>((0xC0 | (byte >> 6)) ^ kMask));
            forms.utf8.push_back(static_cast<std::uint8_t>((0x80 | (byte & 0x3F)) ^ kMask));
        }
    }
    return forms;
}

// How often each masked needle occurs in the writable memory of this process. Memory is read
// through /proc/self/mem (a page that cannot be read is skipped, never a crash) into a buffer of
// its own that is wiped after each piece, and compared unmasked byte by byte.
std::vector<std::size_t> CountInMemory(const std::vector<std::vector<std::uint8_t>>& needles) {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            std::istringstream fields(line);
            std::string range, perms;
            fields >> range >> perms;
            if (perms.size() >= 2 && perms[0] == 'r' && perms[1] == 'w') {
                const std::size_t dash = range.find('-');
                regions.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                                     std::stoull(range.substr(dash + 1), nullptr, 16));
            }
        }
    }
    std::size_t longest = 0;
    for (const auto& needle : needles) {
        longest = std::max(longest, needle.size());
    }
    constexpr std::size_t kPiece = 1 << 20;
    void* const mapped =
        ::mmap(nullptr, kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::runtime_error("no buffer to scan with");
    }
    auto* const piece = static_cast<std::uint8_t*>(mapped);
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::vector<std::size_t> counts(needles.size(), 0);
    for (const auto& [start, end] : regions) {
        for (std::uintptr_t at = start; at < end; at += kPiece - longest) {
            const std::size_t wanted = std::min<std::uintptr_t>(kPiece, end - at);
            const ssize_t got = ::pread(mem, piece, wanted, static_cast<off_t>(at));
            const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
            const bool last = at + wanted >= end;
            for (std::size_t n = 0; n < needles.size(); ++n) {
                const auto& needle = needles[n];
                for (std::size_t i = 0; i + needle.size() <= size; ++i) {
                    std::size_t j = 0;
                    while (j < needle.size() && (piece[i + j] ^ kMask) == needle[j]) {
                        ++j;
                    }
                    // Pieces overlap by the longest needle: a match that starts in the
                    // overlap is counted in the next piece.
                    if (j == needle.size() && (last || i < kPiece - longest)) {
                        ++counts[n];
                    }
                }
            }
            ::explicit_bzero(piece, size);
            if (last) {
                break;
            }
        }
    }
    ::close(mem);
    ::munmap(mapped, kPiece);
    return counts;
}

class ClipboardWipe : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        w_ = std::make_unique<Windows<>>();
        // The store, with the password in clear only in a child that is gone before the test
        // goes on.
        const std::string folder = w_->Folder();
        ASSERT_EQ(InChild([&] {
                      std::string password;
                      for (const std::uint8_t m : kMaskedPassword) {
                          password.push_back(static_cast<char>(m ^ kMask));
                      }
                      WriteBytes(folder + "/data.dat",
                                 ReferencePackStore({{"mail", "me", password}},
                                                    ReferenceKeyText("master")));
                      return std::string("written");
                  }),
                  "written");
        for (auto& step : SignInWith(QStringLiteral("master"))) {
            host_.scripts.push_back(std::move(step));
        }
        w_->form1->show();
        ASSERT_TRUE(w_->form1->isVisible());
        w_->form1->ListView1->setCurrentIndex(w_->form1->Accounts->index(0));
    }
    void TearDown() override {
        w_.reset();
        ForgetSettings();
    }

    ScriptedModalHost host_;
    std::unique_ptr<Windows<>> w_;
};

TEST_F(ClipboardWipe, AfterCopyAndEmptyNoCopyOfThePasswordIsLeftInMemory) {
    const MaskedForms forms = Forms();
    const std::vector<std::vector<std::uint8_t>> needles = {forms.single, forms.utf16, forms.utf8};
    EXPECT_EQ(CountInMemory(needles), (std::vector<std::size_t>{0, 0, 0})) << "before the copy";

    w_->form1->Copypasswordtoclipboard1->trigger();
    // The clipboard holds it, as text and as bytes for other programs: the scan finds them.
    const std::vector<std::size_t> copied = CountInMemory(needles);
    EXPECT_GE(copied[1], 1U) << "the text on the clipboard";
    EXPECT_GE(copied[2], 1U) << "its UTF-8 form";

    w_->form1->Emptyclipboard1->trigger();
    EXPECT_EQ(CountInMemory(needles), (std::vector<std::size_t>{0, 0, 0}))
        << "copies of the password (Windows-1252, UTF-16, UTF-8) after the clipboard was emptied";
}

// The same through the wiping seam: the two buffers the clipboard held are wiped, not merely
// released, when it is emptied; not before, while the clipboard still serves them.
TEST_F(ClipboardWipe, TheClipboardsBuffersAreWipedWhenItIsEmptied) {
    const MaskedForms forms = Forms();
    const auto clear = [](const std::vector<std::uint8_t>& masked) {
        std::string text;
        for (const std::uint8_t m : masked) {
            text.push_back(static_cast<char>(m ^ kMask));
        }
        return text;
    };
    const WipeRecorder recorder;
    w_->form1->Copypasswordtoclipboard1->trigger();
    EXPECT_FALSE(recorder.Wiped(clear(forms.utf8))) << "the clipboard still serves it";
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/plain"),
              QByteArray::fromStdString(clear(forms.utf8)));
    w_->form1->Emptyclipboard1->trigger();
    EXPECT_TRUE(recorder.Wiped(clear(forms.utf16))) << "the clipboard's text";
    EXPECT_TRUE(recorder.Wiped(clear(forms.utf8))) << "its UTF-8 form";
    EXPECT_TRUE(recorder.Wiped(clear(forms.single))) << "the password read from the store";
}

}  // namespace
}  // namespace orvane::test
