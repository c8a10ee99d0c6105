#include "store/AccountStore.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "store/RecordFile.h"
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
    file.OpenExisting(path);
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

void AccountStore::AppendRecord(const AccountRecord& record) {
    const std::string path = StorePath();
    const bool existed = FileExists(path);
    RecordFile store;
    if (existed) {
        store.OpenExisting(path);
    } else {
        store.Create(path);
    }
    // After the last whole record: a partial one left by a failed write is overwritten.
    store.Seek(store.RecordCount());
    store.WriteRecord(record);
    store.Sync();
    store.Close();
    if (!existed) {
        SyncFolder(FolderPath());
    }
}

void AccountStore::AppendAccount(const std::string& keyText, const std::string& name,
                                 const std::string& account, const std::string& password) {
    // Packing refuses a field that is too long, so all three are packed before any writing.
    AccountRecord record{};
    record.name = PackField(keyText, name);
    record.account = PackField(keyText, account);
    record.password = PackField(keyText, password);
    AppendRecord(record);
}

void AccountStore::CopyRecordsExcept(const std::string& keyText, const std::string& name,
                                     const std::string& tempName, CopyOrder order,
                                     const AccountRecord* appended) {
    RecordFile store;
    RecordFile temp;
    if (order == CopyOrder::StoreFirst) {
        store.OpenExisting(StorePath());
        temp.Create(PathOf(tempName));
    } else {
        temp.Create(PathOf(tempName));
        store.OpenExisting(StorePath());
    }
    AccountRecord record;
    while (!store.AtEnd()) {
        store.ReadRecord(record);
        const SecretText recordName(UnpackField(keyText, record.name));
        if (recordName.str() != name) {
            temp.WriteRecord(record);
        }
    }
    store.Close();
    if (appended != nullptr) {
        temp.WriteRecord(*appended);
    }
    // Complete and on the disk before it can replace the store.
    temp.Sync();
    temp.Close();
}

void AccountStore::ReplaceStore(const std::string& tempName) {
    // One rename over the store: at every moment the store is the old file or the new one.
    RenameFile(PathOf(tempName), StorePath());
    try {
        SyncFolder(FolderPath());
    } catch (const FileError& error) {
        throw StoreReplacedError(error.code(), error.what());
    }
}

void AccountStore::CopyAllRecords(const std::string& sourcePath, const std::string& targetPath) {
    if (SameFile(sourcePath, targetPath)) {
        throw Error(kCopyOntoItselfMessage);
    }
    RecordFile source;
    RecordFile target;
    source.OpenForReading(sourcePath);
    target.Create(targetPath);
    AccountRecord record;
    while (!source.AtEnd()) {
        source.ReadRecord(record);
        target.WriteRecord(record);
    }
    source.Close();
    target.Sync();
    target.Close();
}

bool AccountStore::IsStoreFile(const std::string& path) const {
    return SameFile(path, StorePath());
}

bool AccountStore::ResealInto(const std::string& oldKeyText, const std::string& newKeyText,
                              const std::string& tempName) {
    if (!StoreExists()) {
        return false;
    }
    RecordFile store;
    RecordFile temp;
    store.OpenExisting(StorePath());
    temp.Create(PathOf(tempName));
    AccountRecord read;
    while (!store.AtEnd()) {
        store.ReadRecord(read);
        const SecretText name(UnpackField(oldKeyText, read.name));
        const SecretText account(UnpackField(oldKeyText, read.account));
        const SecretText password(UnpackField(oldKeyText, read.password));
        AccountRecord built{};
        built.name = PackField(newKeyText, name.str());
        built.account = PackField(newKeyText, account.str());
        built.password = PackField(newKeyText, password.str());
        temp.WriteRecord(built);
    }
    store.Close();
    temp.Sync();
    temp.Close();
    return true;
}

void AccountStore::LoadNames(const std::string& keyText, NameList& names) const {
    ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
        std::string name = UnpackField(keyText, record.name);
        const ScopedTextWipe wipeName(name);
        names.Append(name);
    });
}

}  // namespace orvane
