// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretWatch.h"

#include <malloc.h>
#include <string.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "crypto/Wipe.h"

namespace orvane::test {

namespace {

std::unique_ptr<std::vector<std::string>> recorded;

// The watch as the replaced operator delete sees it: no allocation may happen in there.
constexpr std::size_t kMaxSecrets = 64;
struct Watch {
    const std::vector<std::string>* secrets = nullptr;
    std::size_t hits[kMaxSecrets] = {};
};
Watch watch;

void LookIntoFreedBlock(void* block) {
    if (block == nullptr || watch.secrets == nullptr) {
        return;
    }
    const std::size_t size = malloc_usable_size(block);
    for (std::size_t i = 0; i < watch.secrets->size(); ++i) {
        const std::string& secret = (*watch.secrets)[i];
        if (memmem(block, size, secret.data(), secret.size()) != nullptr) {
            ++watch.hits[i];
        }
    }
}

}  // namespace

WipeRecorder::WipeRecorder() {
    recorded = std::make_unique<std::vector<std::string>>();
    // Room enough that the record never moves short copies into a new buffer during a test.
    recorded->reserve(8192);
    SetWipeObserver(&WipeRecorder::Observe);
}

WipeRecorder::~WipeRecorder() {
    SetWipeObserver(nullptr);
    for (std::string& range : *recorded) {
        WipeText(range);
    }
    recorded.reset();
}

void WipeRecorder::Observe(const void* data, std::size_t size) {
    recorded->emplace_back(static_cast<const char*>(data), size);
}

bool WipeRecorder::Wiped(const std::string& needle) const {
    for (const std::string& range : *recorded) {
        if (range.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t WipeRecorder::CountWiped(std::size_t size, const std::string& needle) const {
    std::size_t count = 0;
    for (const std::string& range : *recorded) {
        if (range.size() == size && range.find(needle) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

FreedSecretWatch::FreedSecretWatch(const std::vector<std::string>& secrets) : secrets_(secrets) {
    if (secrets_.size() > kMaxSecrets) {
        std::abort();
    }
    watch = Watch{};
    watch.secrets = &secrets_;
}

FreedSecretWatch::~FreedSecretWatch() {
    watch.secrets = nullptr;
    for (std::string& secret : secrets_) {
        WipeText(secret);
    }
}

std::vector<std::size_t> FreedSecretWatch::Released() const {
    std::vector<std::size_t> released;
    for (std::size_t i = 0; i < secrets_.size(); ++i) {
        if (watch.hits[i] > 0) {
            released.push_back(i);
        }
    }
    return released;
}

}  // namespace orvane::test

// The global allocation functions of the test binary: plain malloc and free, with a look into
// every block before it is freed. new[] and delete[] come here through their defaults.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    orvane::test::LookIntoFreedBlock(block);
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    orvane::test::LookIntoFreedBlock(block);
    std::free(block);
}

// The nothrow form (std::stable_sort's temporary buffer) must come from the same malloc as the
// delete above frees to.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    orvane::test::LookIntoFreedBlock(block);
    std::free(block);
}
