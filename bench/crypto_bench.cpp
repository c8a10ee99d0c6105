// SPDX-License-Identifier: GPL-3.0-or-later
// The cipher units side by side with Botan and OpenSSL doing the same work, in one run.
// Every operation runs as several repetitions; the closing RATIO lines compare medians
// (ours / fastest peer: below 1 means ours is faster).

#include <benchmark/benchmark.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "crypto/Base64.h"
#include "crypto/Sha1.h"
#include "crypto/Twofish.h"
#include "store/Sealing.h"

namespace {

using namespace orvane;

// Times each cipher operation in this program and in one or two peer libraries, then prints our
// median over that of the fastest peer. main registers each pair of operation and implementation
// as "operation/implementation", runs them all, and looks the medians up again under the same
// names. A name in the table of operations that differs from the registered one finds no median,
// so its ratio silently goes missing. Inputs come from one deterministic generator, so the
// implementations compared start from the same bytes.
constexpr int kRepetitions = 9;
constexpr double kMinTime = 0.1;  // seconds per repetition

// Repeatable test bytes, reduced modulo 256: with seed 1, byte 0 is 1, byte 1 is 38 and byte 8 is
// 1 + 296 + 1 = 298, stored as 42. The i >> 3 term stretches the period from 256 bytes to 2048.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + 37 * i + (i >> 3));
    }
    return out;
}

// ---- Twofish key setup: our key of n bytes, Botan's zero-padded to 16, 24 or 32.

void KeySetupOurs(benchmark::State& state) {
    const auto length = static_cast<int>(state.range(0));
    const auto key = Pattern(32, 1);
    TwofishContext context;
    for (auto _ : state) {
        TwofishSetKey(context, key.data(), length, nullptr);
        // Nothing reads the context inside the loop. Letting its address escape, then clobbering
        // memory, makes the compiler carry out the whole key setup on each pass.
        benchmark::DoNotOptimize(&context);
        benchmark::ClobberMemory();
    }
    TwofishWipe(context);
}

void KeySetupBotan(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    auto key = Pattern(32, 1);
    // Botan takes Twofish keys of 16, 24 or 32 bytes only. A 20-byte key goes in as 24 bytes, the
    // last four of them zero.
    const std::size_t padded = length <= 16 ? 16 : length <= 24 ? 24 : 32;
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(length), key.end(), 0);
    const auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    for (auto _ : state) {
        cipher->set_key(key.data(), padded);
        benchmark::ClobberMemory();
    }
}

// ---- One block, as latency: each output is the next input.

void BlockOurs(benchmark::State& state) {
    const auto key = Pattern(20, 2);
    TwofishContext context;
    TwofishSetKey(context, key.data(), 20, nullptr);
    auto block = Pattern(16, 3);
    for (auto _ : state) {
        // Encrypting in place chains the passes: a block can't start before the previous one is
        // finished, so the processor can't overlap them and hide the latency.
        TwofishEncryptBlock(context, block.data(), block.data());
        benchmark::ClobberMemory();
    }
    TwofishWipe(context);
}

void BlockBotan(benchmark::State& state) {
    auto key = Pattern(24, 2);
    // The first 20 bytes equal the key of BlockOurs, as Pattern depends only on seed and position;
    // the remaining four are the zero padding.
    std::fill(key.begin() + 20, key.end(), 0);
    const auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    cipher->set_key(key.data(), key.size());
    auto block = Pattern(16, 3);
    for (auto _ : state) {
        cipher->encrypt(block.data());
        benchmark::ClobberMemory();
    }
}

// ---- Sealing one field: the store's own SealText (SHA-1 of the 28-byte key text, key setup
// with the 20-byte digest, E(0) as the starting register, 8-bit feedback over the field, wipe),
// against the same steps composed from the peers.

const std::string kKeyText = "q2Vx0mJ8bW1hQ3pLc2FmZXR5MTA=";  // 28 characters

void SealOurs(benchmark::State& state) {
    const auto pattern = Pattern(static_cast<std::size_t>(state.range(0)), 4);
    std::string field(pattern.begin(), pattern.end());
    for (auto _ : state) {
        SealText(kKeyText, field);
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }
}

// Botan's raw block cipher with the feedback loop written out (its fastest composition).
void SealBotanBlock(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    auto field = Pattern(length, 4);
    const auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    const auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    for (auto _ : state) {
        // The SHA-1 digest fills the first 20 bytes and the last four stay zero, which makes the
        // 24-byte key Botan accepts. It has to be set up afresh on each pass because it is wiped
        // at the end of it.
        std::uint8_t key[24] = {};
        hash->update(reinterpret_cast<const std::uint8_t*>(kKeyText.data()), kKeyText.size());
        hash->final(key);
        cipher->set_key(key, sizeof key);
        std::uint8_t reg[16] = {};
        cipher->encrypt(reg);
        // Each byte costs a full block encryption, of which only the first output byte is used.
        // With the one for the starting register, a field of 20 bytes takes 21 encryptions and one
        // of 189 takes 190.
        for (std::size_t i = 0; i < length; ++i) {
            std::uint8_t out[16];
            cipher->encrypt(reg, out);
            const auto sealed = static_cast<std::uint8_t>(field[i] ^ out[0]);
            field[i] = sealed;
            // The register moves up one byte and takes in the sealed byte, not the plain one, so
            // the next key byte depends on the ciphertext so far. The ranges overlap, hence
            // memmove.
            std::memmove(reg, reg + 1, 15);
            reg[15] = sealed;
        }
        // Clearing and scrubbing stay inside the loop, since the wipe is one of the steps being
        // compared.
        cipher->clear();
        Botan::secure_scrub_memory(key, sizeof key);
        Botan::secure_scrub_memory(reg, sizeof reg);
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }
}

// Botan's "Twofish/CFB(8)" mode; the starting register E(0) needs the raw cipher as well.
void SealBotanCfb8(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    auto field = Pattern(length, 4);
    const auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    const auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    const auto mode = Botan::Cipher_Mode::create_or_throw("Twofish/CFB(8)", Botan::ENCRYPTION);
    for (auto _ : state) {
        std::uint8_t key[24] = {};
        hash->update(reinterpret_cast<const std::uint8_t*>(kKeyText.data()), kKeyText.size());
        hash->final(key);
        cipher->set_key(key, sizeof key);
        std::uint8_t reg[16] = {};
        cipher->encrypt(reg);
        // The same key is set up a second time, because the mode has a cipher of its own and can't
        // supply E(0). This composition therefore pays for two key setups per field.
        mode->set_key(key, sizeof key);
        mode->start(reg, sizeof reg);
        // With feedback of one byte, a field of 189 bytes needs no padding, although it is not a
        // multiple of the 16-byte block.
        mode->process(field.data(), length);
        cipher->clear();
        mode->clear();
        Botan::secure_scrub_memory(key, sizeof key);
        Botan::secure_scrub_memory(reg, sizeof reg);
        benchmark::DoNotOptimize(field.data());
        benchmark::ClobberMemory();
    }
}

// ---- SHA-1 of n bytes.

void Sha1Ours(benchmark::State& state) {
    const auto message = Pattern(static_cast<std::size_t>(state.range(0)), 5);
    std::uint8_t digest[kSha1DigestSize];
    for (auto _ : state) {
        // A new context for each message, so starting and finishing are timed too; they weigh far
        // more at 28 bytes than at a megabyte.
        Sha1Context context;
        Sha1Start(context);
        Sha1Feed(context, message.data(), static_cast<int>(message.size()));
        Sha1Finish(context, digest);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
}

void Sha1Botan(benchmark::State& state) {
    const auto message = Pattern(static_cast<std::size_t>(state.range(0)), 5);
    const auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    std::uint8_t digest[kSha1DigestSize];
    for (auto _ : state) {
        hash->update(message.data(), message.size());
        // final also resets the hash object, so it can serve the next pass without being created
        // again.
        hash->final(digest);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
}

void Sha1OpenSsl(benchmark::State& state) {
    const auto message = Pattern(static_cast<std::size_t>(state.range(0)), 5);
    std::uint8_t digest[kSha1DigestSize];
    for (auto _ : state) {
        SHA_CTX context;
        // The low-level calls, without the EVP layer, so that its overhead does not count against
        // OpenSSL on short messages.
        SHA1_Init(&context);
        SHA1_Update(&context, message.data(), message.size());
        SHA1_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
}

// ---- Base64 encoding of 189 bytes (the longest field).

void Base64Ours(benchmark::State& state) {
    const auto raw = Pattern(189, 6);
    const std::string source(raw.begin(), raw.end());
    std::string encoded;
    // 189 bytes are 63 groups of three and encode to 252 characters without padding, which fit in
    // the space reserved before timing starts.
    encoded.reserve(256);
    for (auto _ : state) {
        EncodeBase64(source, encoded);
        benchmark::DoNotOptimize(encoded.data());
        benchmark::ClobberMemory();
    }
}

void Base64OpenSsl(benchmark::State& state) {
    const auto raw = Pattern(189, 6);
    // EVP_EncodeBlock writes the 252 characters and a terminating zero, 253 bytes in all.
    unsigned char encoded[260];
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(encoded, raw.data(), 189));
        benchmark::ClobberMemory();
    }
}

// A negative argument means none, so a function registered that way must not call state.range(0).
// Where there is one, the library appends it to the name, as in "keysetup20/ours/20"; the reporter
// keeps the median under the bare name as well, and main relies on that. The bare name must
// therefore differ for each length.
void Register(const std::string& name, void (*function)(benchmark::State&),
              std::int64_t argument = -1) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), function);
    if (argument >= 0) {
        b->Arg(argument);
    }
    b->Unit(benchmark::kNanosecond)
        ->Repetitions(kRepetitions)
        ->MinTime(kMinTime)
        ->ReportAggregatesOnly(true);
}

// One closing line: name is the part before the slash in the registered names, and peers are the
// parts after it to compare with "ours".
struct Operation {
    std::string name;
    std::vector<std::string> peers;
};

}  // namespace

int main(int argc, char** argv) {
    // Comes first, ahead of the benchmarks that use Twofish.
    TwofishInitTables();
    const std::vector<Operation> operations = {
        {"keysetup16", {"botan"}},
        {"keysetup20", {"botan"}},
        {"keysetup32", {"botan"}},
        {"block", {"botan"}},
        {"seal20", {"botan-block", "botan-cfb8"}},
        {"seal189", {"botan-block", "botan-cfb8"}},
        {"sha1_28", {"botan", "openssl"}},
        {"sha1_1m", {"botan", "openssl"}},
        {"base64_189", {"openssl"}},
    };
    for (const int length : {16, 20, 32}) {
        const std::string op = "keysetup" + std::to_string(length);
        Register(op + "/ours", KeySetupOurs, length);
        Register(op + "/botan", KeySetupBotan, length);
    }
    Register("block/ours", BlockOurs);
    Register("block/botan", BlockBotan);
    for (const int length : {20, 189}) {
        const std::string op = "seal" + std::to_string(length);
        Register(op + "/ours", SealOurs, length);
        Register(op + "/botan-block", SealBotanBlock, length);
        Register(op + "/botan-cfb8", SealBotanCfb8, length);
    }
    // The second length is 1 << 20, or 1,048,576 bytes.
    for (const auto& [op, length] : {std::pair<std::string, int>{"sha1_28", 28},
                                     std::pair<std::string, int>{"sha1_1m", 1 << 20}}) {
        Register(op + "/ours", Sha1Ours, length);
        Register(op + "/botan", Sha1Botan, length);
        Register(op + "/openssl", Sha1OpenSsl, length);
    }
    Register("base64_189/ours", Base64Ours);
    Register("base64_189/openssl", Base64OpenSsl);

    orvane::bench::InterleavedArguments arguments(argc, argv);
    benchmark::Initialize(arguments.Count(), arguments.Values());
    orvane::bench::MedianReporter reporter(orvane::bench::MedianReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const Operation& op : operations) {
        const double ours = reporter.Median(op.name + "/ours");
        std::string bestPeer;
        double best = 0;
        for (const std::string& peer : op.peers) {
            const double time = reporter.Median(op.name + "/" + peer);
            // A peer that was filtered out has a median of 0 and is passed over, or it would win
            // as the fastest. With ours at 300 ns, botan at 400 and openssl at 250, openssl is
            // chosen and the ratio is 1.200. If no peer ran, best stays 0 and PrintRatio prints
            // nothing.
            if (time > 0 && (bestPeer.empty() || time < best)) {
                bestPeer = peer;
                best = time;
            }
        }
        orvane::bench::PrintRatio(op.name.c_str(), bestPeer.c_str(), ours, best);
    }
    return 0;
}
