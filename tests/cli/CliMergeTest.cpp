// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli merge, the conflict copies offered before a write, and merge-driver, run as scripts
// run them; the stores written and read back by the oracle. git runs for real: two clones of one
// repository holding the store, merged by git pull through the driver.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;

constexpr const char* kPassword = "Green-Meadow3";
constexpr const char* kOtherPassword = "Still#River58";

const ReferenceAccount kMail = {"Mail", "me@example.org", "m41l"};
const ReferenceAccount kMailChanged = {"Mail", "me@example.org", "n3w m41l"};
const ReferenceAccount kBank = {"Bank", "12-345", "s\xE9sam"};
const ReferenceAccount kShop = {"Shop", "shopper", "sh0p"};
// Long fields: copies are judged for their key by their bytes, and a few short fields under a
// wrong key may show nothing odd.
const ReferenceAccount kForum = {"Forum", std::string(120, 'f'), std::string(150, 'F')};

std::string Sealed(const Accounts& accounts, const std::string& password = kPassword) {
    return ReferencePackStore(accounts, ReferenceKeyText(password));
}

class CliMerge : public ::testing::Test {
protected:
    CliMerge() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
        // The verifier as the windows keep it.
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    }

    CliResult Run(std::vector<std::string> args, std::vector<std::string> passwords = {kPassword}) {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli({args, passwords, {}, {"XDG_CONFIG_HOME=" + config_}});
    }
    Accounts Stored() const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(kPassword));
    }
    std::string Copy(const std::string& name, const Accounts& accounts,
                     const std::string& password = kPassword) const {
        const std::string path = root_ / name;
        WriteBytes(path, Sealed(accounts, password));
        return path;
    }

    TempFolder root_{"orvane-cli-merge"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

TEST_F(CliMerge, MergeTellsAndWritesTheUnion) {
    WriteBytes(store_, Sealed({kMail, kBank}));
    const std::string laptop = Copy("laptop.dat", {kMailChanged, kBank, kShop});
    const std::string desktop = Copy("desktop.dat", {kShop, kForum});

    const CliResult dry = Run({"merge", "--dry-run", laptop, desktop});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank}));
    EXPECT_NE(dry.err.find("3 accounts would be merged into the store from " + laptop + ", " +
                           desktop + "; nothing was written."),
              std::string::npos)
        << dry.err;

    const CliResult merged = Run({"merge", "--json", laptop, desktop});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, kMailChanged, kShop, kForum}));
    EXPECT_NE(merged.err.find("3 accounts merged into the store from"), std::string::npos);
    EXPECT_NE(merged.err.find("Mail (me@example.org) now has two versions: keep the right one with "
                              "orvane-cli rm --index N \"Mail\" (N: 1 or 2)"),
              std::string::npos)
        << merged.err;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(merged.out)).object();
    EXPECT_EQ(json.value("storeAccounts").toInt(), 2);
    EXPECT_EQ(json.value("added").toInt(), 3);
    EXPECT_TRUE(json.value("written").toBool());
    EXPECT_FALSE(json.value("dryRun").toBool());
    const QJsonArray copies = json.value("copies").toArray();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].toObject().value("file").toString().toStdString(), laptop);
    EXPECT_EQ(copies[0].toObject().value("accounts").toInt(), 3);
    EXPECT_EQ(copies[0].toObject().value("added").toInt(), 2);
    EXPECT_EQ(copies[1].toObject().value("added").toInt(), 1);
    const QJsonArray versions = json.value("versions").toArray();
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].toObject().value("name").toString(), QStringLiteral("Mail"));
    EXPECT_EQ(versions[0].toObject().value("account").toString(), QStringLiteral("me@example.org"));
    EXPECT_EQ(versions[0].toObject().value("indexes").toArray(), (QJsonArray{1, 2}));

    // The index the summary names is the one rm takes: the merged version goes.
    const CliResult removed = Run({"rm", "--yes", "--index", "2", "Mail"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, kShop, kForum}));

    // Again: nothing to merge, status 0, nothing written.
    const std::string before = ReadBytes(store_);
    const CliResult again = Run({"merge", desktop});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("Nothing to merge"), std::string::npos);
    EXPECT_EQ(ReadBytes(store_), before);
}

// A copy under another master password asks for it on the next line; a wrong one is status 2,
// none status 1, and neither changes anything; what is no store is status 1.
TEST_F(CliMerge, ACopyUnderAnotherPasswordAndFilesThatAreNoStore) {
    WriteBytes(store_, Sealed({kMail}));
    const std::string older = Copy("older.dat", {kMail, kForum}, kOtherPassword);
    const std::string before = ReadBytes(store_);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> passwords;
        int status;
    };
    const std::string notStore = root_ / "notes.txt";
    WriteBytes(notStore, "not a store");
    const std::vector<Case> refused = {
        {{"merge", older}, {kPassword, "wrong"}, 2},     {{"merge", older}, {kPassword}, 1},
        {{"merge", notStore}, {kPassword}, 1},           {{"merge", store_}, {kPassword}, 1},
        {{"merge", root_ / "none.dat"}, {kPassword}, 5}, {{"merge"}, {kPassword}, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.back());
        const CliResult run = Run(c.args, c.passwords);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(ReadBytes(store_), before);
    }
    const CliResult merged = Run({"merge", older}, {kPassword, kOtherPassword});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.err.find("re-sealed under the current master password"), std::string::npos);
    EXPECT_EQ(Stored(), (Accounts{kMail, kForum}));
}

// Before a command writes, the conflict copies beside the store are offered: --yes merges them
// and removes them; a script without it is told once and nothing is merged; reading commands
// offer nothing.
TEST_F(CliMerge, ConflictCopiesAreOfferedBeforeAWrite) {
    WriteBytes(store_, Sealed({kMail, kBank}));
    const std::string syncthing = folder_ + "/data.sync-conflict-20270104-121500-ABCDEFG.dat";
    const std::string dropbox = folder_ + "/data (Ann's conflicted copy 2027-01-04).dat";
    WriteBytes(syncthing, Sealed({kMail, kShop}));
    WriteBytes(dropbox, Sealed({kBank, kForum}));
    const std::string question =
        "data.dat has 2 conflict copies from a sync tool. Merge their accounts into the store?";

    const CliResult list = Run({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err.find(question), std::string::npos);

    const CliResult told = Run({"add", "Added", "--account", "a"}, {kPassword, "pa"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(told.err.find(question), told.err.rfind(question)) << "told once";
    EXPECT_NE(told.err.find(question + " No terminal to answer on"), std::string::npos);
    const ReferenceAccount added = {"Added", "a", "pa"};
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, added}));
    EXPECT_TRUE(fs::exists(syncthing) && fs::exists(dropbox));

    const CliResult merged = Run({"--yes", "add", "Next", "--account", "n"}, {kPassword, "pn"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.err.find(question + " yes (--yes)"), std::string::npos) << merged.err;
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, added, kForum, kShop, {"Next", "n", "pn"}}));
    EXPECT_FALSE(fs::exists(syncthing));
    EXPECT_FALSE(fs::exists(dropbox));
}

// A conflict copy named to merge is merged as any file, not offered first: it stays beside the
// store, holding nothing the store lacks, until the next writing command removes it.
TEST_F(CliMerge, AConflictCopyNamedToMerge) {
    WriteBytes(store_, Sealed({kMail}));
    const std::string syncthing = folder_ + "/data.sync-conflict-20270104-121500-ABCDEFG.dat";
    WriteBytes(syncthing, Sealed({kMail, kShop}));
    const CliResult merged = Run({"--yes", "merge", syncthing});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.err.find("conflict copy from a sync tool"), std::string::npos);
    EXPECT_EQ(Stored(), (Accounts{kMail, kShop}));
    EXPECT_TRUE(fs::exists(syncthing));

    const CliResult next = Run({"--yes", "add", "Next", "--account", "n"}, {kPassword, "pn"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("Nothing to merge"), std::string::npos) << next.err;
    EXPECT_FALSE(fs::exists(syncthing));
    EXPECT_EQ(Stored(), (Accounts{kMail, kShop, {"Next", "n", "pn"}}));
}

TEST_F(CliMerge, MergeDriver) {
    const std::string base = Copy("base", {kMail, kBank});
    const std::string ours = Copy("ours", {kMail, kShop});
    const std::string theirs = Copy("theirs", {kMail, kBank, kForum});
    const CliResult merged = Run({"merge-driver", base, ours, theirs});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(ReferenceUnpackStore(ReadBytes(ours), ReferenceKeyText(kPassword)),
              (Accounts{kMail, kShop, kForum}));

    const std::string other = Copy("other", {kMail, kForum}, kOtherPassword);
    const std::string oursBefore = ReadBytes(ours);
    for (const std::vector<std::string>& passwords :
         {std::vector<std::string>{kPassword}, std::vector<std::string>{}}) {
        const CliResult refused = Run({"merge-driver", base, ours, other}, passwords);
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_EQ(ReadBytes(ours), oursBefore);
    }
}

// --- git, for real ---

class GitMerge : public CliMerge {
protected:
    CliResult Git(const std::string& clone, std::vector<std::string> args,
                  std::optional<std::vector<std::string>> passwords = std::nullopt) {
        args.insert(args.begin(), {"git", "-C", clone});
        return RunProgram(
            {args,
             passwords,
             {},
             {"XDG_CONFIG_HOME=" + config_, "HOME=" + root_.path(), "GIT_CONFIG_NOSYSTEM=1",
              "GIT_AUTHOR_NAME=t", "GIT_AUTHOR_EMAIL=t@example.org", "GIT_COMMITTER_NAME=t",
              "GIT_COMMITTER_EMAIL=t@example.org"}});
    }
    void Ok(const CliResult& result) { ASSERT_EQ(result.status, 0) << result.out << result.err; }

    // A bare repository with the store of start and the driver configured, cloned twice.
    void Clones(const Accounts& start) {
        Ok(RunProgram({{"git", "init", "-q", "--bare", "-b", "main", hub_}, {}, {}, {}}));
        Ok(Git(root_.path(), {"clone", "-q", hub_, a_}));
        WriteBytes(a_ + "/data.dat", Sealed(start));
        WriteBytes(a_ + "/.gitattributes", "data.dat merge=orvane\n");
        Ok(Git(a_, {"symbolic-ref", "HEAD", "refs/heads/main"}));
        Ok(Git(a_, {"add", "data.dat", ".gitattributes"}));
        Ok(Git(a_, {"commit", "-q", "-m", "start"}));
        Ok(Git(a_, {"push", "-q", "origin", "main"}));
        Ok(Git(root_.path(), {"clone", "-q", "-b", "main", hub_, b_}));
        for (const std::string& clone : {a_, b_}) {
            Ok(Git(clone, {"config", "merge.orvane.driver",
                           CliProgram() + " --password-fd 3 merge-driver %O %A %B"}));
            Ok(Git(clone, {"config", "pull.rebase", "false"}));
        }
    }
    void Commit(const std::string& clone, const Accounts& accounts,
                const std::string& password = kPassword) {
        WriteBytes(clone + "/data.dat", Sealed(accounts, password));
        Ok(Git(clone, {"commit", "-q", "-a", "-m", "change"}));
    }

    std::string hub_ = root_ / "hub.git";
    std::string a_ = root_ / "a";
    std::string b_ = root_ / "b";
};

// Each side adds its own accounts and changes another one; git pull merges through the driver,
// without a conflict, and the oracle reads every account of both sides.
TEST_F(GitMerge, PullMergesBothSides) {
    const ReferenceAccount kBankChanged = {"Bank", "12-345", "changed in b"};
    Clones({kMail, kBank});
    Commit(a_, {kMailChanged, kBank, kShop});  // a changed Mail's password and added Shop
    Ok(Git(a_, {"push", "-q", "origin", "main"}));
    Commit(b_, {kMail, kBankChanged, kForum});  // b changed Bank's and added Forum

    const CliResult pull = Git(b_, {"pull", "--no-edit", "origin", "main"}, {{kPassword}});
    ASSERT_EQ(pull.status, 0) << pull.out << pull.err;
    EXPECT_EQ(ReferenceUnpackStore(ReadBytes(b_ + "/data.dat"), ReferenceKeyText(kPassword)),
              (Accounts{kBankChanged, kForum, kMailChanged, kShop}));
    const CliResult status = Git(b_, {"status", "--porcelain"});
    EXPECT_EQ(status.out, "");
}

// The two sides under different master passwords: git is left with the conflict, and the file
// in the work tree is this side's, whole.
TEST_F(GitMerge, DifferentMasterPasswordsLeaveTheConflict) {
    Clones({kMail, kBank});
    Commit(a_, {kMail, kBank, kShop, kForum}, kOtherPassword);
    Ok(Git(a_, {"push", "-q", "origin", "main"}));
    Commit(b_, {kMail, kBank, kForum});

    const CliResult pull = Git(b_, {"pull", "--no-edit", "origin", "main"}, {{kPassword}});
    EXPECT_NE(pull.status, 0);
    EXPECT_NE((pull.out + pull.err).find("CONFLICT"), std::string::npos) << pull.out << pull.err;
    EXPECT_EQ(ReferenceUnpackStore(ReadBytes(b_ + "/data.dat"), ReferenceKeyText(kPassword)),
              (Accounts{kMail, kBank, kForum}));
    EXPECT_EQ(Git(b_, {"diff", "--name-only", "--diff-filter=U"}).out, "data.dat\n");
}

}  // namespace
}  // namespace orvane::test
