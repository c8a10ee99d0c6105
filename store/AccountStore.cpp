#include "store/AccountStore.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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
    QCryptographicHash digest(QCryptographicHash::Sha256);
    AccountRecord read;
    while (!source.AtEnd()) {
        source.ReadRecord(read);
        const SecretText name(UnpackField(oldKeyText, read.name));
        const SecretText account(UnpackField(oldKeyText, read.account));
        const SecretText password(UnpackField(oldKeyText, read.password));
        AccountRecord built{};
        built.name = PackField(newKeyText, name.str());
        built.account = PackField(newKeyText, account.str());
        built.password = PackField(newKeyText, password.str());
        temp.WriteRecord(built);
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&built), sizeof built));
    }
    source.Close();
    temp.Sync();
    temp.Close();
    return digest.result().toStdString();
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
    QCryptographicHash digest(QCryptographicHash::Sha256);
    while (!store.AtEnd()) {
        const AccountRecord& record = store.NextRecord();
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&record), sizeof record));
    }
    store.Close();
    return digest.result().toStdString();
}

namespace {

// Names decoded from their slots and not yet in the list. The names of different records are
// independent cipher chains, so a batch of them is unsealed side by side; what the batch still
// holds when it goes is wiped.
class NameBatch {
public:
    static constexpr std::size_t kCapacity = 128;

    NameBatch() {
        sealed_.reserve(kCapacity);
        records_.reserve(kCapacity);
    }
    ~NameBatch() {
        for (std::string& text : sealed_) {
            WipeText(text);
        }
    }
    NameBatch(const NameBatch&) = delete;
    NameBatch& operator=(const NameBatch&) = delete;

    bool Full() const { return sealed_.size() == kCapacity; }

    // Takes the slot's name, or nothing when the slot does not decode (the error is thrown).
    void Add(const FieldSlot& slot, const std::uint64_t record) {
        std::string sealed;
        DecodeSlot(slot, sealed);
        sealed_.push_back(std::move(sealed));
        records_.push_back(record);
    }

    // Unseals the batch and appends it to names, in order; the batch is empty after.
    void MoveTo(const std::string& keyText, NameList& names) {
        interrupted_ = true;
        UnsealTexts(keyText, sealed_);
        for (std::size_t i = 0; i < sealed_.size(); ++i) {
            names.Append(sealed_[i], records_[i]);
        }
        sealed_.clear();
        records_.clear();
        interrupted_ = false;
    }

    // True when MoveTo failed halfway: what is left may be unsealed already, or in the list.
    bool Interrupted() const { return interrupted_; }

private:
    std::vector<std::string> sealed_;
    std::vector<std::uint64_t> records_;
    bool interrupted_ = false;
};

}  // namespace

void AccountStore::LoadNames(const std::string& keyText, NameList& names) const {
    std::uint64_t next = 0;
    NameBatch batch;
    try {
        ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
            batch.Add(record.name, next++);
            if (batch.Full()) {
                batch.MoveTo(keyText, names);
            }
        });
    } catch (...) {
        // The names before the failing record go to the list, as if read one by one.
        if (!batch.Interrupted()) {
            batch.MoveTo(keyText, names);
        }
        throw;
    }
    batch.MoveTo(keyText, names);
}

}  // namespace orvane
