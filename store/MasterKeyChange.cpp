// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MasterKeyChange.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "store/KeyDerivation.h"
#include "store/KeyProbe.h"
#include "store/SessionFiles.h"

namespace orvane {

namespace {

// The mark: one record, the verifier the change moves from in its first slot, the one it moves
// to in its second and the SHA-256 of the re-sealed store in its third, each as it is (length,
// then bytes), synced with its folder before the re-sealed store may replace the old one. The
// digest tells a later start for certain whether the replacement happened, however small the
// store. Verifiers and the digest of sealed records are no secret. A mark of the older form has
// no digest (its third slot is empty).
struct KeyChangeMark {
    std::string from;
    std::string to;
    std::string storeDigest;
};

void WriteKeyChangeMark(const AccountStore& store, const KeyChangeMark& change) {
    AccountRecord mark{};
    for (const auto& [slot, text] :
         {std::pair{&mark.name, &change.from}, std::pair{&mark.account, &change.to},
          std::pair{&mark.password, &change.storeDigest}}) {
        if (text->empty() || text->size() >= kSlotSize) {
            throw Error("The change mark cannot hold its texts");
        }
        slot->bytes[0] = static_cast<std::uint8_t>(text->size());
        std::copy(text->begin(), text->end(), slot->bytes + 1);
    }
    // Made anew, never through a link: whatever holds the name is removed first.
    const std::string path = store.PathOf(kKeyChangeMarkName);
    EraseIfPresent(path);
    RecordFile file;
    file.CreateExclusive(path);
    file.WriteRecord(mark);
    file.Sync();
    file.Close();
    SyncFolder(store.FolderPath());
}

// The mark, or nothing when there is none of this program's form: a plain file of one record
// with a verifier in each of its first two slots. Whatever else carries the name, a link, a
// folder, a file of another size or content, is not a mark.
std::optional<KeyChangeMark> ReadKeyChangeMark(const AccountStore& store) {
    const std::string path = store.PathOf(kKeyChangeMarkName);
    const std::optional<FileIdentity> info = IdentityOf(path, false);
    if (!info || !info->IsRegular() || info->size != kRecordSize) {
        return std::nullopt;
    }
    try {
        RecordFile file;
        file.OpenForReading(path);
        const AccountRecord& mark = file.NextRecord();
        const auto text = [](const FieldSlot& slot) {
            return std::string(reinterpret_cast<const char*>(slot.bytes + 1), slot.bytes[0]);
        };
        KeyChangeMark change{text(mark.name), text(mark.account), text(mark.password)};
        file.Close();
        if (change.from.empty() || change.to.empty()) {
            return std::nullopt;
        }
        return change;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void EraseKeyChangeMark(const AccountStore& store) {
    EraseFile(store.PathOf(kKeyChangeMarkName));
    SyncFolder(store.FolderPath());
}

// True while a re-sealed copy waits in "hey.sde" (it has not replaced the store).
bool ResealPending(const AccountStore& store) {
    return FileExists(store.PathOf(kResealTempName));
}

// Re-seals the store from one key text to the other and puts it in place.
void ResealStore(AccountStore& store, const std::string& fromKeyText,
                 const std::string& toKeyText) {
    if (store.ResealInto(fromKeyText, toKeyText, kResealTempName)) {
        store.ReplaceStore(kResealTempName);
    }
}

// Writes the verifier of keyText under the settings key, which is known to exist.
void WriteVerifier(SettingsStore& settings, const std::string& keyText) {
    settings.OpenKey(true);
    settings.WriteText(kVerifierValueName, MakeVerifier(keyText));
}

// Erases the mark of a change that failed before the store was replaced. Should that fail too,
// the first failure is the one reported: the mark is ignored while "hey.sde" is there.
void DropKeyChangeMark(AccountStore& store) {
    try {
        if (KeyChangeMarked(store)) {
            EraseKeyChangeMark(store);
        }
    } catch (const FileError&) {
    }
}

}  // namespace

bool ChangeMasterKey(AccountStore& store, SettingsStore& settings, const std::string& oldKeyText,
                     const std::string& newKeyText) {
    const bool storeExists = store.StoreExists();
    bool keyExists = false;
    try {
        keyExists = settings.KeyExists();
        if (keyExists && storeExists) {
            // The value the sign-in left there: rewriting it changes nothing but shows that
            // the new one can be written once the store has moved.
            WriteVerifier(settings, oldKeyText);
        }
    } catch (const SettingsError&) {
        throw VerifierNotWritten();
    }

    // Set when the re-sealed store is in place but a later file step failed (the folder's sync,
    // the erasing of the mark): the change goes on as if it had worked, and that failure is
    // thrown once the verifier has moved too.
    std::exception_ptr unsynced;
    std::optional<std::string> resealed;
    if (storeExists) {
        resealed = store.ResealInto(oldKeyText, newKeyText, kResealTempName);
    }
    if (resealed) {
        // A failure up to the replacement leaves the store as it was ("hey.sde" holds what was
        // re-sealed). From the replacement on, the mark tells a later start which verifier the
        // store is under, should the program die before the settings store follows.
        try {
            if (keyExists) {
                WriteKeyChangeMark(store,
                                   {MakeVerifier(oldKeyText), MakeVerifier(newKeyText), *resealed});
            }
            store.ReplaceStore(kResealTempName);
        } catch (const StoreReplacedError&) {
            unsynced = std::current_exception();
        } catch (const FileError&) {
            // The store was not replaced: the mark goes again, so that only "hey.sde" is left.
            DropKeyChangeMark(store);
            throw;
        }
    }
    if (keyExists) {
        try {
            WriteVerifier(settings, newKeyText);
        } catch (const SettingsError&) {
            if (!storeExists) {
                throw VerifierNotWritten();
            }
            // The verifier still names the old key text: the store goes back under it. The mark
            // goes first: a later start would otherwise move the verifier to the new key text
            // that the store is leaving.
            try {
                EraseKeyChangeMark(store);
                ResealStore(store, newKeyText, oldKeyText);
            } catch (const StoreReplacedError&) {
                // Back under the old key text; the program ends on the settings failure anyway.
            } catch (const Error& rollback) {
                throw VerifierNotWritten(rollback.what());
            }
            throw VerifierNotWritten();
        }
        if (KeyChangeMarked(store)) {
            try {
                EraseKeyChangeMark(store);
            } catch (const FileError& error) {
                // The mark names the verifier now in force: a later start only removes it.
                if (!unsynced) {
                    unsynced =
                        std::make_exception_ptr(StoreReplacedError(error.code(), error.what()));
                }
            }
        }
    }
    if (unsynced) {
        std::rethrow_exception(unsynced);
    }
    return storeExists;
}

void FinishKeyChange(AccountStore& store, SettingsStore& settings, const std::string& keyText) {
    if (!KeyChangeMarked(store)) {
        return;
    }
    const std::optional<KeyChangeMark> mark = ReadKeyChangeMark(store);
    // A mark of the older form: with "hey.sde" still there the store was never replaced, and
    // the mark, whole or cut short, goes. One that cannot be removed (not a file) stays.
    if ((!mark || mark->storeDigest.empty()) && ResealPending(store)) {
        DropKeyChangeMark(store);
        return;
    }
    if (!mark) {
        return;  // not ours: left alone
    }
    std::string stored;
    if (settings.KeyExists()) {
        settings.OpenKey(false);
        if (settings.ValueExists(kVerifierValueName)) {
            stored = settings.ReadText(kVerifierValueName);
        }
    }
    if (stored == mark->to) {
        EraseKeyChangeMark(store);  // the change was done; only its mark was left
        return;
    }
    if (stored != mark->from) {
        return;  // the settings belong to neither side of the change: left alone
    }
    const std::string typed = MakeVerifier(keyText);
    if (!mark->storeDigest.empty()) {
        // The store's own bytes say whether the re-sealed one replaced it.
        if (store.StoreDigest() != mark->storeDigest) {
            // It never did: the change did not happen, and what it left goes.
            EraseIfPresent(store.PathOf(kResealTempName));
            EraseKeyChangeMark(store);
            return;
        }
        if (typed == mark->to) {
            settings.OpenKey(true);
            settings.WriteText(kVerifierValueName, mark->to);
            EraseKeyChangeMark(store);
        } else if (typed == mark->from) {
            // The old password still passes the verifier, but the store has moved on.
            throw WrongPassword();
        }
        return;
    }
    if (typed == mark->to && !StoreDoubtsKeyText(store, keyText)) {
        // The store was replaced under the new key text, which was typed: the settings follow.
        settings.OpenKey(true);
        settings.WriteText(kVerifierValueName, mark->to);
        EraseKeyChangeMark(store);
        return;
    }
    if (typed == mark->from && StoreDoubtsKeyText(store, keyText)) {
        // The old password still passes the verifier, but the store has moved on to the new one.
        throw WrongPassword();
    }
}

bool KeyChangeMarked(const AccountStore& store) {
    return FileExists(store.PathOf(kKeyChangeMarkName));
}

}  // namespace orvane
