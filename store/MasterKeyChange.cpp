#include "store/MasterKeyChange.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "store/KeyText.h"
#include "store/SessionFiles.h"

namespace orvane {

namespace {

// The mark: one record, the verifier in its first slot as it is (length, then text), synced
// with its folder before the re-sealed store may replace the old one. Its text is no secret:
// it is what the settings store holds once the change is done.
void WriteKeyChangeMark(const AccountStore& store, const std::string& verifier) {
    AccountRecord mark{};
    if (verifier.size() >= kSlotSize) {
        throw Error("The verifier does not fit the change mark");
    }
    mark.name.bytes[0] = static_cast<std::uint8_t>(verifier.size());
    std::copy(verifier.begin(), verifier.end(), mark.name.bytes + 1);
    RecordFile file;
    file.Create(store.PathOf(kKeyChangeMarkName));
    file.WriteRecord(mark);
    file.Sync();
    file.Close();
    SyncFolder(store.FolderPath());
}

// The verifier of the mark, or nothing when there is no mark.
std::optional<std::string> ReadKeyChangeMark(const AccountStore& store) {
    std::optional<std::string> verifier;
    store.ReadAllRecords(store.PathOf(kKeyChangeMarkName), [&](const AccountRecord& mark) {
        const std::uint8_t* slot = mark.name.bytes;
        verifier.emplace(reinterpret_cast<const char*>(slot + 1), slot[0]);
    });
    return verifier;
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
    if (storeExists && store.ResealInto(oldKeyText, newKeyText, kResealTempName)) {
        // A failure up to the replacement leaves the store as it was ("hey.sde" holds what was
        // re-sealed). From the replacement on, the mark tells a later start which verifier the
        // store is under, should the program die before the settings store follows.
        try {
            if (keyExists) {
                WriteKeyChangeMark(store, MakeVerifier(newKeyText));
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

void FinishKeyChange(AccountStore& store, SettingsStore& settings) {
    if (!KeyChangeMarked(store)) {
        return;
    }
    // With "hey.sde" still there the store was never replaced: the mark is dropped, unread (it
    // may be cut short). Otherwise the store is under the mark's verifier, which was synced
    // before the replacement: the settings store follows it.
    if (!ResealPending(store)) {
        const std::optional<std::string> verifier = ReadKeyChangeMark(store);
        if (verifier) {
            settings.OpenKey(true);
            if (!settings.ValueExists(kVerifierValueName) ||
                settings.ReadText(kVerifierValueName) != *verifier) {
                settings.WriteText(kVerifierValueName, *verifier);
            }
        }
    }
    EraseKeyChangeMark(store);
}

bool KeyChangeMarked(const AccountStore& store) {
    return FileExists(store.PathOf(kKeyChangeMarkName));
}

}  // namespace orvane
