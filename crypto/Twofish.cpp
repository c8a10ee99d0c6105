#include "crypto/Twofish.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "crypto/Error.h"
#include "crypto/Tools.h"
#include "crypto/Wipe.h"

namespace orvane {

namespace {

// Key-independent tables, filled once by TwofishInitTables and only read afterwards.
struct FixedTables {
    // The permutations as words: chains of lookups and xors with key bytes then need no
    // truncation to a byte between stages (every value stays below 256).
    std::uint32_t q0[256];
    std::uint32_t q1[256];
    // Column j of the MDS matrix times q(x), row 0 in the low byte; q is q1 for columns 0 and 2
    // and q0 for columns 1 and 3, so a key-dependent table only adds the inner stages.
    std::uint32_t mds[4][256];
};

FixedTables g_fixed;
std::once_flag g_fixedOnce;
std::atomic<bool> g_fixedReady{false};

// The 4-bit substitutions from which the designers build the permutations q0 and q1.
constexpr std::uint8_t kQ0Nibbles[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr std::uint8_t kQ1Nibbles[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr std::uint8_t Ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 15);
}

std::uint8_t QPermute(const std::uint8_t (&t)[4][16], std::uint8_t x) {
    std::uint8_t a = x >> 4;
    std::uint8_t b = x & 15;
    for (int stage = 0; stage < 2; ++stage) {
        const auto a1 = static_cast<std::uint8_t>(a ^ b);
        const auto b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 15);
        a = t[2 * stage][a1];
        b = t[2 * stage + 1][b1];
    }
    return static_cast<std::uint8_t>((b << 4) | a);
}

// Multiplication in GF(2^8) mod x^8+x^6+x^5+x^3+1 by the MDS constants, with the designers'
// shift-and-feedback rule.
constexpr std::uint8_t Lfsr1(std::uint8_t x) {
    return static_cast<std::uint8_t>((x >> 1) ^ ((x & 1) != 0 ? 0xB4 : 0));
}
constexpr std::uint8_t Lfsr2(std::uint8_t x) {
    return static_cast<std::uint8_t>((x >> 2) ^ ((x & 2) != 0 ? 0xB4 : 0) ^
                                     ((x & 1) != 0 ? 0x5A : 0));
}
constexpr std::uint8_t Mul5B(std::uint8_t x) {
    return static_cast<std::uint8_t>(x ^ Lfsr2(x));
}
constexpr std::uint8_t MulEF(std::uint8_t x) {
    return static_cast<std::uint8_t>(x ^ Lfsr1(x) ^ Lfsr2(x));
}

constexpr std::uint32_t Pack(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return static_cast<std::uint32_t>(r0) | (static_cast<std::uint32_t>(r1) << 8) |
           (static_cast<std::uint32_t>(r2) << 16) | (static_cast<std::uint32_t>(r3) << 24);
}

void FillFixedTables() {
    for (int i = 0; i < 256; ++i) {
        const auto x = static_cast<std::uint8_t>(i);
        g_fixed.q0[i] = QPermute(kQ0Nibbles, x);
        g_fixed.q1[i] = QPermute(kQ1Nibbles, x);
    }
    for (int i = 0; i < 256; ++i) {
        const auto p1 = static_cast<std::uint8_t>(g_fixed.q1[i]);
        const auto p0 = static_cast<std::uint8_t>(g_fixed.q0[i]);
        // MDS = [01 EF 5B 5B; 5B EF EF 01; EF 5B 01 EF; EF 01 EF 5B], columns as words.
        g_fixed.mds[0][i] = Pack(p1, Mul5B(p1), MulEF(p1), MulEF(p1));
        g_fixed.mds[1][i] = Pack(MulEF(p0), MulEF(p0), Mul5B(p0), p0);
        g_fixed.mds[2][i] = Pack(Mul5B(p1), MulEF(p1), p1, MulEF(p1));
        g_fixed.mds[3][i] = Pack(Mul5B(p0), p0, MulEF(p0), Mul5B(p0));
    }
    g_fixedReady.store(true, std::memory_order_release);
}

// Little-endian words of a byte string. memcpy compiles to one plain load or store on
// little-endian machines, which keeps store-to-load forwarding between calls intact.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
    return v;
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
    std::memcpy(p, &v, sizeof v);
}

inline std::uint32_t Byte(std::uint32_t w, int n) {
    return (w >> (8 * n)) & 0xFFu;
}

// Reed-Solomon code over GF(2^8) mod x^8+x^6+x^3+x^2+1 of one 8-byte piece of the key
// (as its two little-endian words), by the designers' remainder rule.
std::uint32_t ReedSolomon(std::uint32_t even, std::uint32_t odd) {
    std::uint32_t r = 0;
    for (int half = 0; half < 2; ++half) {
        r ^= half == 0 ? odd : even;
        for (int step = 0; step < 4; ++step) {
            const auto b = static_cast<std::uint8_t>(r >> 24);
            const std::uint32_t g2 = ((static_cast<std::uint32_t>(b) << 1) ^
                                      ((b & 0x80) != 0 ? 0x14Du : 0u)) & 0xFFu;
            const std::uint32_t g3 =
                ((static_cast<std::uint32_t>(b) >> 1) ^ ((b & 1) != 0 ? (0x14Du >> 1) : 0u)) ^ g2;
            r = (r << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
        }
    }
    return r;
}

// The function h for an input word whose four bytes all equal x (the key schedule's only
// inputs), over the K key words l[0..K-1]; column j ends in MDS table j, which holds the last q.
template <int K>
std::uint32_t HOfByte(std::uint32_t x, const std::uint32_t* l) {
    const FixedTables& f = g_fixed;
    std::uint32_t y0 = x;
    std::uint32_t y1 = x;
    std::uint32_t y2 = x;
    std::uint32_t y3 = x;
    if constexpr (K == 4) {
        y0 = f.q1[y0] ^ Byte(l[3], 0);
        y1 = f.q0[y1] ^ Byte(l[3], 1);
        y2 = f.q0[y2] ^ Byte(l[3], 2);
        y3 = f.q1[y3] ^ Byte(l[3], 3);
    }
    if constexpr (K >= 3) {
        y0 = f.q1[y0] ^ Byte(l[2], 0);
        y1 = f.q1[y1] ^ Byte(l[2], 1);
        y2 = f.q0[y2] ^ Byte(l[2], 2);
        y3 = f.q0[y3] ^ Byte(l[2], 3);
    }
    y0 = f.q0[f.q0[y0] ^ Byte(l[1], 0)] ^ Byte(l[0], 0);
    y1 = f.q0[f.q1[y1] ^ Byte(l[1], 1)] ^ Byte(l[0], 1);
    y2 = f.q1[f.q0[y2] ^ Byte(l[1], 2)] ^ Byte(l[0], 2);
    y3 = f.q1[f.q1[y3] ^ Byte(l[1], 3)] ^ Byte(l[0], 3);
    return f.mds[0][y0] ^ f.mds[1][y1] ^ f.mds[2][y2] ^ f.mds[3][y3];
}

template <int K>
void MakeSubkeys(TwofishContext& context, const std::uint32_t* even, const std::uint32_t* odd) {
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = HOfByte<K>(2 * i, even);
        const std::uint32_t b = RotateLeft32(HOfByte<K>(2 * i + 1, odd), 8);
        context.subkeys[2 * i] = a + b;
        context.subkeys[2 * i + 1] = RotateLeft32(a + 2 * b, 9);
    }
}

// The stages of h before its last q for one column and input byte x, with that column's S-box
// key bytes k[0] (outermost) to k[K-1] (innermost).
template <int K>
inline std::uint32_t Chain(const std::uint32_t* stage4, const std::uint32_t* stage3,
                           const std::uint32_t* stage2, const std::uint32_t* stage1,
                           std::uint32_t x, const std::uint32_t (&k)[4]) {
    if constexpr (K == 4) {
        x = stage4[x] ^ k[3];
    }
    if constexpr (K >= 3) {
        x = stage3[x] ^ k[2];
    }
    return stage1[stage2[x] ^ k[1]] ^ k[0];
}

// The four key-dependent tables in full, two columns per pass so that each pass keeps its key
// bytes in registers and reads only the q and MDS tables.
template <int K>
void MakeKeyedTables(TwofishContext& context) {
    const FixedTables& f = g_fixed;
    std::uint32_t k[4][4];  // k[column][stage]
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            k[j][i] = i < K ? Byte(context.sboxKeys[i], j) : 0;
        }
    }
    // Stage order per column, innermost first: column 0 q1 q1 q0 q0, column 1 q0 q1 q1 q0,
    // column 2 q0 q0 q0 q1, column 3 q1 q0 q1 q1 (the last q is in the MDS table).
    for (std::uint32_t x = 0; x < 256; ++x) {
        context.sbox01[x][0] = f.mds[0][Chain<K>(f.q1, f.q1, f.q0, f.q0, x, k[0])];
        context.sbox01[x][1] = f.mds[1][Chain<K>(f.q0, f.q1, f.q1, f.q0, x, k[1])];
    }
    for (std::uint32_t x = 0; x < 256; ++x) {
        context.sbox23[x][0] = f.mds[2][Chain<K>(f.q0, f.q0, f.q0, f.q1, x, k[2])];
        context.sbox23[x][1] = f.mds[3][Chain<K>(f.q1, f.q0, f.q1, f.q1, x, k[3])];
    }
}

template <int K>
void Schedule(TwofishContext& context, const std::uint32_t* even, const std::uint32_t* odd) {
    MakeSubkeys<K>(context, even, odd);
    MakeKeyedTables<K>(context);
}

// Scheduling aids for GCC and Clang on the block function's critical path, which decides the
// speed of 8-bit feedback (one block per byte). Pin(v) makes v a value of its own: it stops
// the compiler from re-associating a sum, or from reading byte 1 of a word through a high-byte
// register (movzx from AH costs three cycles, shift and movzx two).
#if defined(__GNUC__)
#define ORVANE_PIN(v) __asm__("" : "+r"(v))
#else
#define ORVANE_PIN(v) static_cast<void>(v)
#endif

// Rotation right by one. On x86-64 written as "rol $31": compilers emit the short "ror r, 1"
// form, two micro-operations and a longer latency.
inline std::uint32_t RotateRightOne(std::uint32_t v) {
#if defined(__GNUC__) && defined(__x86_64__)
    __asm__("roll $31, %0" : "+r"(v));
    return v;
#else
    return RotateRight32(v, 1);
#endif
}

// g of a word: four lookups in the key-dependent tables, bytes 0 and 3 (one operation each to
// extract) first.
inline std::uint32_t G0(const TwofishContext& c, std::uint32_t x) {
    std::uint32_t byte1 = x >> 8;
    ORVANE_PIN(byte1);
    const std::uint32_t early = c.sbox01[x & 255][0] ^ c.sbox23[x >> 24][1];
    return early ^ c.sbox01[byte1 & 255][1] ^ c.sbox23[(x >> 16) & 255][0];
}
// g of the word rotated left by 8, with the rotation folded into the byte choice.
inline std::uint32_t G1(const TwofishContext& c, std::uint32_t x) {
    std::uint32_t byte1 = x >> 8;
    ORVANE_PIN(byte1);
    const std::uint32_t early = c.sbox01[x >> 24][0] ^ c.sbox01[x & 255][1];
    return early ^ c.sbox23[byte1 & 255][0] ^ c.sbox23[(x >> 16) & 255][1];
}

// One round: (a, b) feed g, (c, d) take the result. The round keys go onto t1 first: b comes
// out of the previous round a cycle before a, so t1 is ready before t0.
inline void Round(const TwofishContext& ctx, int r, std::uint32_t a, std::uint32_t b,
                  std::uint32_t& c, std::uint32_t& d) {
    const std::uint32_t t0 = G0(ctx, a);
    const std::uint32_t t1 = G1(ctx, b);
    std::uint32_t even = t1 + ctx.subkeys[8 + 2 * r];
    std::uint32_t odd = 2 * t1 + ctx.subkeys[9 + 2 * r];
    ORVANE_PIN(even);
    ORVANE_PIN(odd);
    c = RotateRightOne(c ^ (t0 + even));
    d = RotateLeft32(d, 1) ^ (t0 + odd);
}

// The 16 rounds on whitened input words; the last swap is undone by the caller's reading order.
inline void Rounds(const TwofishContext& ctx, std::uint32_t& x0, std::uint32_t& x1,
                   std::uint32_t& x2, std::uint32_t& x3) {
    for (int r = 0; r < 16; r += 2) {
        Round(ctx, r, x0, x1, x2, x3);
        Round(ctx, r + 1, x2, x3, x0, x1);
    }
}

// Enciphers the block held as four words; the result words go to y.
inline void EncryptWords(const TwofishContext& ctx, const std::uint32_t (&x)[4],
                         std::uint32_t (&y)[4]) {
    std::uint32_t x0 = x[0] ^ ctx.subkeys[0];
    std::uint32_t x1 = x[1] ^ ctx.subkeys[1];
    std::uint32_t x2 = x[2] ^ ctx.subkeys[2];
    std::uint32_t x3 = x[3] ^ ctx.subkeys[3];
    Rounds(ctx, x0, x1, x2, x3);
    y[0] = x2 ^ ctx.subkeys[4];
    y[1] = x3 ^ ctx.subkeys[5];
    y[2] = x0 ^ ctx.subkeys[6];
    y[3] = x1 ^ ctx.subkeys[7];
}

// 8-bit cipher feedback. The register is kept in four words for the whole call: only the
// entering byte depends on the previous encipherment, so the processor can start most of the
// next block's first round before that byte is known.
template <bool kDecrypt>
void Feedback(TwofishContext& ctx, const std::uint8_t* in, std::uint8_t* out, int count) {
    if (count <= 0) {
        return;
    }
    std::uint32_t r[4] = {LoadLe32(ctx.chainVector), LoadLe32(ctx.chainVector + 4),
                          LoadLe32(ctx.chainVector + 8), LoadLe32(ctx.chainVector + 12)};
    for (int i = 0; i < count; ++i) {
        std::uint32_t e[4];
        EncryptWords(ctx, r, e);
        const std::uint8_t source = in[i];  // read before out[i] is written: in place is fine
        const auto result = static_cast<std::uint8_t>(source ^ e[0]);
        out[i] = result;
        const std::uint32_t cipherByte = kDecrypt ? source : result;
        r[0] = (r[0] >> 8) | (r[1] << 24);
        r[1] = (r[1] >> 8) | (r[2] << 24);
        r[2] = (r[2] >> 8) | (r[3] << 24);
        r[3] = (r[3] >> 8) | (cipherByte << 24);
    }
    for (int i = 0; i < 4; ++i) {
        StoreLe32(ctx.chainVector + 4 * i, r[i]);
    }
}

}  // namespace

void TwofishInitTables() {
    std::call_once(g_fixedOnce, FillFixedTables);
}

void TwofishSetKey(TwofishContext& context, const std::uint8_t* key, int keyLength,
                   const std::uint8_t* initialVector) {
    if (keyLength < 1 || keyLength > 32) {
        throw Error("Key length must be between 1 and 32 bytes");
    }
    if (!g_fixedReady.load(std::memory_order_acquire)) {
        TwofishInitTables();
    }
    // Work area: the key padded with zero bytes to 32, as little-endian words.
    std::uint8_t padded[32] = {};
    std::memcpy(padded, key, static_cast<std::size_t>(keyLength));
    std::uint32_t words[8];
    for (int i = 0; i < 8; ++i) {
        words[i] = LoadLe32(padded + 4 * i);
    }
    const ScopedWipe wipePadded(padded);
    const ScopedWipe wipeWords(words);

    if (initialVector != nullptr) {
        std::memmove(context.initialVector, initialVector, sizeof context.initialVector);
    } else {
        std::memset(context.initialVector, 0, sizeof context.initialVector);
    }
    std::memcpy(context.chainVector, context.initialVector, sizeof context.chainVector);

    const int pieces = keyLength <= 16 ? 2 : keyLength <= 24 ? 3 : 4;  // 64-bit pieces
    context.keySize = 64 * pieces;
    std::uint32_t even[4] = {};
    std::uint32_t odd[4] = {};
    const ScopedWipe wipeEven(even);
    const ScopedWipe wipeOdd(odd);
    for (int i = 0; i < 4; ++i) {
        context.sboxKeys[i] = 0;
    }
    for (int i = 0; i < pieces; ++i) {
        even[i] = words[2 * i];
        odd[i] = words[2 * i + 1];
        context.sboxKeys[pieces - 1 - i] = ReedSolomon(even[i], odd[i]);
    }
    switch (pieces) {
        case 2:
            Schedule<2>(context, even, odd);
            break;
        case 3:
            Schedule<3>(context, even, odd);
            break;
        default:
            Schedule<4>(context, even, odd);
            break;
    }
}

void TwofishEncryptBlock(const TwofishContext& context, const std::uint8_t* in,
                         std::uint8_t* out) {
    const std::uint32_t x[4] = {LoadLe32(in), LoadLe32(in + 4), LoadLe32(in + 8),
                                LoadLe32(in + 12)};
    std::uint32_t y[4];
    EncryptWords(context, x, y);
    for (int i = 0; i < 4; ++i) {
        StoreLe32(out + 4 * i, y[i]);
    }
}

void TwofishChainEncryptBlock(TwofishContext& context, const std::uint8_t* in,
                              std::uint8_t* out) {
    XorBytes(in, context.chainVector, out, kTwofishBlockSize);
    TwofishEncryptBlock(context, out, out);
    std::memcpy(context.chainVector, out, sizeof context.chainVector);
}

void TwofishFeedbackEncrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count) {
    Feedback<false>(context, in, out, count);
}

void TwofishFeedbackDecrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count) {
    Feedback<true>(context, in, out, count);
}

void TwofishRewind(TwofishContext& context) {
    std::memcpy(context.chainVector, context.initialVector, sizeof context.chainVector);
}

void TwofishWipe(TwofishContext& context) {
    WipeBytes(&context, sizeof context);
}

}  // namespace orvane
