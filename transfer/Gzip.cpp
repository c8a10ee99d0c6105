// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "crypto/Wipe.h"
#include "transfer/KdbxErrors.h"

namespace orvane::kdbx {

namespace {

// zlib's window holds clear text: its allocations carry their size, so that they are wiped.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Returns the address just past a kHeader prefix that holds the byte count, which WipedFree reads
// back. The prefix is a full maximum alignment wide, so the returned address stays as well aligned
// as malloc's own: with a 16-byte prefix, a request for 2 items of 100 takes 216 bytes and returns
// block + 16.
voidpf WipedAlloc(voidpf, const uInt items, const uInt size) {
    const std::size_t bytes = static_cast<std::size_t>(items) * size;
    auto* const block = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
    if (block == nullptr) {
        return Z_NULL;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    return block + kHeader;
}

// Accepts only addresses that WipedAlloc returned, since it steps back over the prefix to find the
// size and the real start of the block.
void WipedFree(voidpf, const voidpf address) {
    if (address == Z_NULL) {
        return;
    }
    unsigned char* const block = static_cast<unsigned char*>(address) - kHeader;
    std::size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    // The wipe needs the size that was just copied out, and must come before free, after which the
    // block may not be touched.
    WipeBytes(block, bytes + kHeader);
    std::free(block);
}

constexpr int kGzipWindow = 15 + 16;  // the largest window, gzip's wrapper
constexpr std::size_t kChunk = 64 * 1024;

// Owns one zlib stream, set up for one direction. It cannot be copied, because zlib's internal
// state belongs to this one z_stream and would be freed twice.
class Stream {
public:
    explicit Stream(const bool inflating) : inflating_(inflating) {
        // The allocators must be in place before the init call, which already allocates through
        // them.
        stream_.zalloc = &WipedAlloc;
        stream_.zfree = &WipedFree;
        const int result = inflating ? inflateInit2(&stream_, kGzipWindow)
                                     : deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                                    kGzipWindow, 8, Z_DEFAULT_STRATEGY);
        if (result != Z_OK) {
            throw Error("zlib could not start: out of memory");
        }
    }
    ~Stream() {
        if (inflating_) {
            inflateEnd(&stream_);
        } else {
            deflateEnd(&stream_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
    // Selects the matching end call in the destructor.
    bool inflating_;
};

// zlib counts in 32 bits: a longer input is given a piece at a time.
uInt Piece(const std::size_t left) {
    return static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
}

}  // namespace

SecureBytes Gunzip(const ByteView data, const std::size_t maxBytes) {
    Stream stream(true);
    SecureBytes out;
    std::size_t consumed = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (out.size() >= maxBytes) {
            throw KdbxUnsupported("The KeePass database is larger than this program reads.");
        }
        // Grows by a chunk at most, and never past maxBytes: with a limit of 100000 the first turn
        // gets 65536 bytes and the second 34464.
        const std::size_t room = std::min(kChunk, maxBytes - out.size());
        // A buffer that moves as it grows is wiped by its allocator.
        out.resize(out.size() + room);
        // Set anew each turn, as the resize may have moved the buffer.
        stream->next_out = out.data() + out.size() - room;
        stream->avail_out = static_cast<uInt>(room);
        if (stream->avail_in == 0) {
            stream->next_in = const_cast<Bytef*>(data.data() + consumed);
            stream->avail_in = Piece(data.size() - consumed);
            // Counts bytes handed to zlib, not bytes it has used; what it has not used yet is in
            // avail_in.
            consumed += stream->avail_in;
        }
        result = inflate(stream.get(), Z_NO_FLUSH);
        // Drops the part zlib left unfilled, so that out.size() is the true length the next turn
        // checks and appends to.
        out.resize(out.size() - stream->avail_out);
        // Z_BUF_ERROR only means that no progress was possible. It is final when all input has
        // been handed over and used, and otherwise the loop goes on.
        if (result == Z_BUF_ERROR && stream->avail_in == 0 && consumed == data.size()) {
            throw KdbxDamaged(
                "The KeePass database is damaged: its compressed data ends too "
                "soon.");
        }
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw KdbxDamaged(
                "The KeePass database is damaged: its compressed data cannot be "
                "inflated.");
        }
    }
    return out;
}

SecureBytes Gzip(const ByteView data) {
    Stream stream(false);
    // Only a first estimate, made from the first piece; the loop enlarges the buffer when it runs
    // short.
    SecureBytes out(deflateBound(stream.get(), Piece(data.size())) + 64);
    std::size_t consumed = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream->avail_in == 0) {
            stream->next_in = const_cast<Bytef*>(data.data() + consumed);
            stream->avail_in = Piece(data.size() - consumed);
            consumed += stream->avail_in;
        }
        if (out.size() - stream->total_out < kChunk) {
            out.resize(out.size() + kChunk);
        }
        const std::size_t written = stream->total_out;
        stream->next_out = out.data() + written;
        stream->avail_out = Piece(out.size() - written);
        // Z_FINISH starts with the last piece and is repeated until Z_STREAM_END, as zlib
        // requires. Empty input finishes on the first turn and still gives a complete gzip stream.
        result = deflate(stream.get(), consumed == data.size() ? Z_FINISH : Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw Error("zlib could not compress the database");
        }
    }
    // Cuts off the spare room, leaving just the compressed bytes.
    out.resize(stream->total_out);
    return out;
}

}  // namespace orvane::kdbx
