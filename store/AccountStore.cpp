// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AccountStore.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "crypto/Sha256.h"
#include "crypto/Wipe.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "store/SecretText.h"

namespace orvane {

namespace {

// Whether two paths name one file: by device and inode when both exist, else by their
// normalised absolute form (a file that does not exist yet can still be named twice).
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (FileExists(a) && FileExists(b)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) {
            return same;
        }
    }
    const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    return left == right;
}

// Opens a file of records (the store, a file it is rewritten from) for reading and writing. A
// pipe, a device or a folder in its place is refused (NotRegularFile) before it is opened, and
// again once open: /dev/null would take every account and keep none.
void OpenStore(RecordFile& file, const std::string& path) {
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (identity && !identity->IsRegular()) {
        throw NotRegularFile(path);
    }
    file.OpenExisting(path);
    if (!file.IsRegular()) {
        throw NotRegularFile(path);
    }
}

}  // namespace

std::string ProgramFolderPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty() || folder.back() == '/') {
        return folder + fileName;
    }
    return folder + '/' + fileName;
}

AccountStore::AccountStore(std::string folder) : folder_(std::move(folder)) {}

std::string AccountStore::PathOf(const std::string& fileName) const {
    return ProgramFolderPath(folder_, fileName);
}

bool AccountStore::StoreExists() const {
    return FileExists(StorePath());
}

void AccountStore::ReadAllRecords(const std::string& path,
                                  const std::function<void(const AccountRecord&)>& visit) const {
    if (!FileExists(path)) {
        return;
    }
    RecordFile file;
    OpenStore(file, path);
    while (!file.AtEnd()) {
        visit(file.NextRecord());
    }
    file.Close();
}

std::optional<AccountFields> AccountStore::FindAccount(const std::string& keyText,
                                                       const std::string& name) const {
    std::optional<AccountFields> found;
    ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
        SecretText recordName(UnpackField(keyText, record.name));
        if (recordName.str() == name) {
            // A later record of the same name replaces an earlier one.
            found = AccountFields{std::move(recordName),
                                  SecretText(UnpackField(keyText, record.account)),
                                  SecretText(UnpackField(keyText, record.password))};
        }
    });
    return found;
}

std::optional<AccountFields> AccountStore::ReadAccount(const std::string& keyText,
                                                       const AccountPlace& place) const {
    if (!StoreExists()) {
        return std::nullopt;
    }
    RecordFile store;
    OpenStore(store, StorePath());
    if (place.record >= store.RecordCount()) {
        store.Close();
        return std::nullopt;
    }
    store.Seek(place.record);
    AccountRecord record;
    const ScopedWipe<AccountRecord> wipeRecord(record);
    store.ReadRecord(record);
    store.Close();
    SecretText name(UnpackField(keyText, record.name));
    if (name.str() != place.name.str()) {
        return std::nullopt;
    }
    return AccountFields{std::move(name), SecretText(UnpackField(keyText, record.account)),
                         SecretText(UnpackField(keyText, record.password))};
}

std::uint64_t AccountStore::AppendRecord(const AccountRecord& record) {
    const std::string path = StorePath();
    const bool existed = FileExists(path);
    RecordFile store;
    if (existed) {
        OpenStore(store, path);
        // A store made wider by hand or by another program is narrowed as it is written.
        store.KeepPrivate();
    } else {
        store.Create(path);
    }
    // After the last whole record: a partial one left by a failed write is overwritten.
    const std::uint64_t index = store.RecordCount();
    try {
        store.Seek(index);
        store.WriteRecord(record);
        store.Sync();
    } catch (...) {
        // No part of the record may stay behind it: every later reading would stop there. Should
        // cutting it off fail as well, the failure that got here is the one reported.
        try {
            store.Truncate(index);
        } catch (const FileError&) {
        }
        throw;
    }
    store.Close();
    if (!existed) {
        SyncFolder(FolderPath());
    }
    return index;
}

std::uint64_t AccountStore::AppendAccount(const std::string& keyText, const std::string& name,
                                          const std::string& account, const std::string& password) {
    return AppendRecord(PackAccount(keyText, name, account, password));
}

bool AccountStore::CopyRecordsExcept(const std::string& keyText, const AccountPlace& place,
                                     const std::string& tempName, CopyOrder order,
                                     const AccountRecord* appended) {
    RecordFile store;
    RecordFile temp;
    if (order == CopyOrder::StoreFirst) {
        OpenStore(store, StorePath());
        BeginRewrite(tempName, temp);
    } else {
        BeginRewrite(tempName, temp);
        OpenStore(store, StorePath());
    }
    bool found = false;
    for (std::uint64_t index = 0; !store.AtEnd(); ++index) {
        const AccountRecord& record = store.NextRecord();
        if (index == place.record) {
            // The record left out must still be the one the caller saw there.
            const SecretText name(UnpackField(keyText, record.name));
            found = name.str() == place.name.str();
            if (found) {
                continue;
            }
        }
        temp.WriteRecord(record);
    }
    store.Close();
    if (appended != nullptr) {
        temp.WriteRecord(*appended);
    }
    // Complete and on the disk before it can replace the store.
    temp.Sync();
    temp.Close();
    return found;
}

void AccountStore::BeginRewrite(const std::string& tempName, RecordFile& file) {
    // An earlier rewrite of that name that failed gives way (its temporary goes) first.
    rewrites_.erase(tempName);
    rewrites_.try_emplace(tempName, StorePath(), PathOf(tempName)).first->second.Create(file);
}

void AccountStore::ReplaceStore(const std::string& tempName) {
    const auto rewrite = rewrites_.find(tempName);
    if (rewrite == rewrites_.end()) {
        throw std::logic_error(std::string("No rewrite of the store through ") + tempName);
    }
    // One rename over the store: at every moment the store is the old file or the new one.
    rewrite->second.Commit();
    rewrites_.erase(rewrite);
}

void AccountStore::CopyAllRecords(const std::string& sourcePath, const std::string& targetPath,
                                  const InPlace inPlace) {
    if (SameFile(sourcePath, targetPath)) {
        throw Error(kCopyOntoItselfMessage);
    }
    RecordFile source;
    source.OpenForReading(sourcePath);
    CopyAllRecords(source, targetPath, inPlace);
}

void AccountStore::CopyAllRecords(RecordFile& source, const std::string& targetPath,
                                  const InPlace inPlace) {
    if (!source.IsRegular()) {
        throw NotRegularFile(source.path());
    }
    source.Seek(0);
    FileReplacement replacement(targetPath, {}, inPlace);
    RecordFile target;
    replacement.Create(target);
    AccountRecord record;
    while (!source.AtEnd()) {
        source.ReadRecord(record);
        target.WriteRecord(record);
    }
    source.Close();
    target.Sync();
    target.Close();
    replacement.Commit();
}

bool AccountStore::IsStoreFile(const std::string& path) const {
    return SameFile(path, StorePath());
}

std::optional<std::string> AccountStore::ResealInto(const std::string& oldKeyText,
                                                    const std::string& newKeyText,
                                                    const std::string& tempName) {
    if (!StoreExists()) {
        return std::nullopt;
    }
    RecordFile store;
    OpenStore(store, StorePath());
    return ResealRecords(store, oldKeyText, newKeyText, tempName);
}

std::string AccountStore::ResealFrom(const std::string& sourcePath, const std::string& oldKeyText,
                                     const std::string& newKeyText, const std::string& tempName) {
    if (SameFile(sourcePath, StorePath())) {
        throw Error(kCopyOntoItselfMessage);
    }
    RecordFile source;
    source.OpenForReading(sourcePath);
    return ResealFrom(source, oldKeyText, newKeyText, tempName);
}

std::string AccountStore::ResealFrom(RecordFile& source, const std::string& oldKeyText,
                                     const std::string& newKeyText, const std::string& tempName) {
    if (!source.IsRegular()) {
        throw NotRegularFile(source.path());
    }
    source.Seek(0);
    return ResealRecords(source, oldKeyText, newKeyText, tempName);
}

std::string AccountStore::ResealRecords(RecordFile& source, const std::string& oldKeyText,
                                        const std::string& newKeyText,
                                        const std::string& tempName) {
    RecordFile temp;
    BeginRewrite(tempName, temp);
    Sha256 digest;
    // kBulkRecords at a time: decoded, unsealed under the old key, sealed under the new one and
    // written, one key setup per key for the whole store.
    const BulkCipher oldCipher(oldKeyText);
    const BulkCipher newCipher(newKeyText);
    std::vector<AccountRecord> built(kBulkRecords);
    SecretTexts texts(3 * kBulkRecords);
    std::vector<FieldSlot*> targets;
    targets.reserve(3 * kBulkRecords);
    AccountRecord read;
    while (!source.AtEnd()) {
        std::size_t count = 0;
        for (; count < kBulkRecords && !source.AtEnd(); ++count) {
            source.ReadRecord(read);
            for (const FieldSlot* slot : {&read.name, &read.account, &read.password}) {
                DecodeSlot(*slot, texts.Add());
            }
            AccountRecord& out = built[count];
            targets.insert(targets.end(), {&out.name, &out.account, &out.password});
        }
        oldCipher.Unseal(texts.all());
        PackTexts(newCipher, texts.all(), targets);
        texts.Clear();
        targets.clear();
        for (std::size_t i = 0; i < count; ++i) {
            temp.WriteRecord(built[i]);
            digest.Feed(&built[i], sizeof built[i]);
        }
    }
    source.Close();
    temp.Sync();
    temp.Close();
    return digest.Finish();
}

std::optional<std::string> AccountStore::StoreDigest() const {
    if (!StoreExists()) {
        return std::nullopt;
    }
    RecordFile store;
    store.OpenForReading(StorePath());
    if (!store.IsRegular() || store.ByteSize() % kRecordSize != 0) {
        return std::nullopt;
    }
    Sha256 digest;
    while (!store.AtEnd()) {
        const AccountRecord& record = store.NextRecord();
        digest.Feed(&record, sizeof record);
    }
    store.Close();
    return digest.Finish();
}

namespace {

// Names decoded from their slots and not yet in the list, kBulkRecords at a time, unsealed
// together under the one cipher of the call; what the batch still holds when it goes is wiped.
class NameBatch {
public:
    explicit NameBatch(const BulkCipher& cipher) : cipher_(cipher), sealed_(kBulkRecords) {
        records_.reserve(kBulkRecords);
    }

    bool Full() const { return sealed_.Full(); }

    // Takes the slot's name, or nothing when the slot does not decode (the error is thrown).
    void Add(const FieldSlot& slot, const std::uint64_t record) {
        std::string& sealed = sealed_.Add();
        try {
            DecodeSlot(slot, sealed);
        } catch (...) {
            sealed_.all().pop_back();
            throw;
        }
        records_.push_back(record);
    }

    // Unseals the batch and appends it to names, in order; the batch is empty after.
    void MoveTo(NameList& names) {
        interrupted_ = true;
        cipher_.Unseal(sealed_.all());
        AppendTo(names);
    }

    // Unseals the batch on the threads but one (the caller's goes on reading meanwhile); the
    // names stay here for AppendTo.
    void UnsealBeside() {
        interrupted_ = true;
        cipher_.UnsealBeside(sealed_.all());
    }

    // Appends the unsealed batch to names, in order; the batch is empty after.
    void AppendTo(NameList& names) {
        std::vector<std::string>& sealed = sealed_.all();
        for (std::size_t i = 0; i < sealed.size(); ++i) {
            names.Append(sealed[i], records_[i]);
        }
        sealed_.Clear();
        records_.clear();
        interrupted_ = false;
    }

    // True when MoveTo failed halfway: what is left may be unsealed already, or in the list.
    bool Interrupted() const { return interrupted_; }

private:
    const BulkCipher& cipher_;
    SecretTexts sealed_;
    std::vector<std::uint64_t> records_;
    bool interrupted_ = false;
};

}  // namespace

void AccountStore::LoadNames(const std::string& keyText, NameList& names) const {
    const BulkCipher cipher(keyText);
    std::uint64_t next = 0;
    // With threads to spare, one batch is unsealed while the next is read: the reading and
    // decoding in this thread overlap the cipher's work on the others. (On two threads the
    // cipher's share is the larger, and splitting it measured faster than the overlap.)
    NameBatch batches[] = {NameBatch(cipher), NameBatch(cipher)};
    NameBatch* filling = &batches[0];
    NameBatch* unsealing = nullptr;
    std::exception_ptr workerError;
    std::jthread worker;
    const auto appendUnsealed = [&] {
        if (worker.joinable()) {
            worker.join();
        }
        if (workerError) {
            std::rethrow_exception(std::exchange(workerError, nullptr));
        }
        if (unsealing != nullptr) {
            NameBatch* const done = std::exchange(unsealing, nullptr);
            done->AppendTo(names);
        }
    };
    const bool overlap = cipher.HasThreadToSpare();
    try {
        ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
            filling->Add(record.name, next++);
            if (!filling->Full()) {
                return;
            }
            if (!overlap) {
                filling->MoveTo(names);
                return;
            }
            appendUnsealed();
            unsealing = filling;
            filling = filling == &batches[0] ? &batches[1] : &batches[0];
            worker = std::jthread([batch = unsealing, &workerError] {
                try {
                    batch->UnsealBeside();
                } catch (...) {
                    workerError = std::current_exception();
                }
            });
        });
    } catch (...) {
        // The names before the failing record go to the list, as if read one by one.
        appendUnsealed();
        if (!filling->Interrupted()) {
            filling->MoveTo(names);
        }
        throw;
    }
    appendUnsealed();
    filling->MoveTo(names);
}

}  // namespace orvane
