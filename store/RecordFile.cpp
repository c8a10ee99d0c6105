// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "system/Descriptor.h"

namespace orvane {

namespace {

// 96 KiB a read: few system calls for a pass over the store, few enough bytes to stay in the
// second-level cache beside the cipher's tables.
constexpr std::size_t kReadAheadRecords = 128;

}  // namespace

// Reached with an open file only when an error is already on its way out: the descriptor is
// released, and a failure to close it adds nothing the user could act on.
RecordFile::~RecordFile() {
    const Descriptor closing(std::exchange(fd_, -1));
}

void RecordFile::Open(const std::string& path, int flags, FileStep step) {
    if (fd_ >= 0) {
        throw std::logic_error("RecordFile opened twice");
    }
    FailIfInjected(step, path);
    Adopt(OpenFile(path, flags).Release(), path, step);
}

void RecordFile::Adopt(const int fd, const std::string& path, const FileStep step) {
    fd_ = fd;
    path_ = path;
    position_ = 0;
    bufferFill_ = 0;
    const FileIdentity identity = StatusOf(fd_, path);
    regular_ = identity.IsRegular();
    knownSize_ = identity.size;
    // A file that already existed keeps its mode when truncated.
    if (step == FileStep::Create) {
        KeepPrivate();
    }
}

void RecordFile::KeepPrivate() {
    NarrowToOwner(fd_, path_);
}

void RecordFile::OpenExisting(const std::string& path) {
    Open(path, O_RDWR, FileStep::Open);
}

// O_NONBLOCK keeps the open of a pipe from waiting for a writer; a regular file ignores it.
void RecordFile::OpenForReading(const std::string& path) {
    Open(path, O_RDONLY | O_NONBLOCK, FileStep::Open);
}

void RecordFile::Create(const std::string& path) {
    Open(path, O_RDWR | O_CREAT | O_TRUNC, FileStep::Create);
}

// O_EXCL alone already refuses a link of that name; O_NOFOLLOW says so twice.
void RecordFile::CreateExclusive(const std::string& path) {
    Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, FileStep::Create);
}

void RecordFile::CreateUnique(const std::string& folder) {
    if (fd_ >= 0) {
        throw std::logic_error("RecordFile opened twice");
    }
    // mkostemp fills in the X's.
    std::string path = folder + '/' + kUniqueNamePrefix + "XXXXXX";
    FailIfInjected(FileStep::Create, path);
    Descriptor fd = CreateUniqueFile(path);
    Adopt(fd.Release(), path, FileStep::Create);
}

std::uint64_t RecordFile::Size() {
    FailIfInjected(FileStep::Size, path_);
    knownSize_ = StatusOf(fd_, path_).size;
    return knownSize_;
}

bool RecordFile::AtEnd() {
    return position_ < knownSize_ ? false : position_ >= Size();
}

std::uint64_t RecordFile::RecordCount() {
    return Size() / kRecordSize;
}

void RecordFile::FillBuffer() {
    buffer_.resize(kReadAheadRecords * kRecordSize);
    bufferStart_ = position_;
    bufferFill_ = 0;
    while (bufferFill_ < buffer_.size()) {
        std::size_t count = 0;
        try {
            count = ReadSomeAt(fd_, buffer_.data() + bufferFill_, buffer_.size() - bufferFill_,
                               bufferStart_ + bufferFill_, path_);
        } catch (const FileError&) {
            bufferFill_ = 0;
            throw;
        }
        if (count == 0) {
            break;
        }
        bufferFill_ += count;
    }
    knownSize_ = std::max(knownSize_, bufferStart_ + bufferFill_);
}

void RecordFile::ReadRecord(AccountRecord& record) {
    std::memcpy(&record, &NextRecord(), kRecordSize);
}

const AccountRecord& RecordFile::NextRecord() {
    FailIfInjected(FileStep::Read, path_);
    if (position_ < bufferStart_ || position_ + kRecordSize > bufferStart_ + bufferFill_) {
        FillBuffer();
        if (bufferFill_ < kRecordSize) {
            position_ += bufferFill_;
            bufferFill_ = 0;
            throw RecordCutShort();
        }
    }
    const auto* const record =
        reinterpret_cast<const AccountRecord*>(buffer_.data() + (position_ - bufferStart_));
    position_ += kRecordSize;
    return *record;
}

void RecordFile::WriteRecord(const AccountRecord& record) {
    FailIfInjected(FileStep::Write, path_);
    bufferFill_ = 0;  // what was read ahead may be overwritten now
    if (!WriteAllBytesAt(fd_, &record, kRecordSize, position_, path_)) {
        throw FileError(kDiskFullCode, kDiskFullMessage, path_);
    }
    position_ += kRecordSize;
    knownSize_ = std::max(knownSize_, position_);
}

// Reads and writes name their offset, so a seek is only the new position.
void RecordFile::Seek(std::uint64_t index) {
    FailIfInjected(FileStep::Seek, path_);
    position_ = index * kRecordSize;
}

void RecordFile::Sync() {
    if (!regular_) {
        return;
    }
    FailIfInjected(FileStep::Sync, path_);
    SyncContent(fd_, path_);
}

void RecordFile::Truncate(const std::uint64_t records) {
    if (!regular_) {
        return;
    }
    FailIfInjected(FileStep::Truncate, path_);
    const std::uint64_t size = records * kRecordSize;
    TruncateTo(fd_, size, path_);
    bufferFill_ = 0;
    knownSize_ = size;
    position_ = std::min(position_, size);
}

void RecordFile::Close() {
    if (fd_ < 0) {
        return;
    }
    // The descriptor is released whatever close() answers, so it is never closed twice.
    Descriptor fd(std::exchange(fd_, -1));
    const int fault = InjectedFault(FileStep::Close, path_);
    if (const int error = fd.Close()) {
        ThrowFileError(error, path_);
    }
    if (fault != 0) {
        ThrowFileError(fault, path_);
    }
}

}  // namespace orvane
