// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of what an import takes, whatever the file: kinds left out, a login needing a user
// name or a password, this program's own rows taken whole, a missing name from the URL's host,
// fields the store cannot hold, and the summary's words.
#include "transfer/ImportRules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::transfer {
namespace {

// Holds copies of one row's fields, so that a whole batch can be compared in one assertion through
// the defaulted equality.
struct Taken {
    std::string name, account, password;
    bool operator==(const Taken&) const = default;
};

// Reads the batch back in the order its rows were added. Next is called exactly size() times, and
// each view is copied into a string at once, so the result does not depend on how long the
// reader's views last.
std::vector<Taken> Contents(const AccountBatch& batch) {
    std::vector<Taken> taken;
    AccountBatch::Reader reader(batch);
    for (std::uint64_t i = 0; i < batch.size(); ++i) {
        std::string_view name, account, password;
        reader.Next(name, account, password);
        taken.push_back({std::string(name), std::string(account), std::string(password)});
    }
    return taken;
}

TEST(ImportRules, EachCandidateIsTakenOrLeftOutForItsReason) {
    const struct {
        const char* what;
        QString name, account, password, url;
        ItemKind kind;
        // In this table true lets a row with neither user name nor password through, but does not
        // excuse the 190-character password.
        bool whole;
        std::optional<LeftOut> leftOut;  // nothing: taken
    } cases[] = {
        {"a login", u"Mail"_qs, u"me"_qs, u"pw"_qs, {}, ItemKind::Login, false, {}},
        {"user name only", u"Mail"_qs, u"me"_qs, {}, {}, ItemKind::Unknown, false, {}},
        {"password only", u"Mail"_qs, {}, u"pw"_qs, {}, ItemKind::Unknown, false, {}},
        {"neither",
         u"Mail"_qs,
         {},
         {},
         u"https://a.example"_qs,
         ItemKind::Unknown,
         false,
         LeftOut::NoLoginFields},
        {"neither, own layout", {}, {}, {}, {}, ItemKind::Unknown, true, {}},
        {"a note", u"N"_qs, u"me"_qs, u"pw"_qs, {}, ItemKind::Note, false, LeftOut::Note},
        {"a card", u"C"_qs, u"me"_qs, {}, {}, ItemKind::Card, false, LeftOut::Card},
        {"an identity", u"I"_qs, u"me"_qs, {}, {}, ItemKind::Identity, false, LeftOut::Identity},
        {"another kind", u"K"_qs, u"me"_qs, {}, {}, ItemKind::Other, false, LeftOut::OtherKind},
        {"long name",
         QString(190, u'n'),
         u"me"_qs,
         u"pw"_qs,
         {},
         ItemKind::Login,
         false,
         LeftOut::NameTooLong},
        {"long password",
         u"P"_qs,
         u"me"_qs,
         QString(190, u'p'),
         {},
         ItemKind::Login,
         true,
         LeftOut::PasswordTooLong},
        {"account outside",
         u"A"_qs,
         u"\u2713"_qs,
         u"pw"_qs,
         {},
         ItemKind::Login,
         false,
         LeftOut::AccountCharset},
        {"password outside",
         u"A"_qs,
         u"me"_qs,
         u"\u2713"_qs,
         {},
         ItemKind::Login,
         false,
         LeftOut::PasswordCharset},
    };
    for (const auto& c : cases) {
        Candidate candidate;
        candidate.name = c.name;
        candidate.account = c.account;
        candidate.password = c.password;
        candidate.url = c.url;
        candidate.kind = c.kind;
        candidate.whole = c.whole;
        // A new batch for each row, so its size afterwards can only be 0 or 1: a refused candidate
        // must add nothing.
        AccountBatch batch;
        const std::optional<Refusal> refusal = TakeCandidate(candidate, batch);
        // Has to be an ASSERT: with a refusal where none was expected, the dereference of
        // c.leftOut below would read an empty optional.
        ASSERT_EQ(refusal.has_value(), c.leftOut.has_value()) << c.what;
        EXPECT_EQ(batch.size(), refusal ? 0U : 1U) << c.what;
        if (refusal) {
            EXPECT_EQ(refusal->kind, *c.leftOut) << c.what;
            // A reason may quote the character of a name or account that does not fit, as in the
            // "account outside" row. Only where the password holds the check mark must the reason
            // be free of it.
            EXPECT_FALSE(refusal->reason.contains(u"\u2713"_qs) &&
                         c.password.contains(u"\u2713"_qs))
                << "a password in the reason: " << c.what;
        }
    }
}

TEST(ImportRules, AMissingNameIsTheHostOfTheUrlAndFieldsAreWindows1252) {
    const struct {
        QString url;
        std::string name;
    } cases[] = {
        {u"https://accounts.example.org/login?next=/"_qs, "accounts.example.org"},
        {u"example.net/path"_qs, "example.net"},
        {u"http://user@[::1]:8080/"_qs, "::1"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        Candidate candidate;
        candidate.url = c.url;
        // The euro sign tells Windows-1252 from Latin-1: U+00E9 becomes the byte E9 in both, but
        // U+20AC becomes 80 only in Windows-1252.
        candidate.account = u"caf\u00E9 \u20AC"_qs;
        candidate.password = u"p"_qs;
        AccountBatch batch;
        EXPECT_FALSE(TakeCandidate(candidate, batch)) << c.url.toStdString();
        EXPECT_EQ(Contents(batch), (std::vector<Taken>{{c.name, "caf\xE9 \x80", "p"}}))
            << c.url.toStdString();
    }
}

// Case, surrounding spaces and the underscore in "credit_card" do not hinder a match.
TEST(ImportRules, KindsAreTheWordsExportsUseAndNothingElse) {
    EXPECT_EQ(KindNamed(u" Secure Note "_qs), ItemKind::Note);
    EXPECT_EQ(KindNamed(u"credit_card"_qs), ItemKind::Card);
    EXPECT_EQ(KindNamed(u"Identity"_qs), ItemKind::Identity);
    EXPECT_EQ(KindNamed(u"password"_qs), ItemKind::Login);
    EXPECT_EQ(KindNamed(u"LOGIN"_qs), ItemKind::Login);
    // Folder names some exports put in their type column.
    EXPECT_EQ(KindNamed(u"Personal"_qs), ItemKind::Unknown);
    // Holds the word "Notes" and is still Unknown: a kind word inside a longer text does not
    // count. Unknown is the harmless answer, since the table above takes such items when they have
    // a user name or a password.
    EXPECT_EQ(KindNamed(u"Work/Notes archive"_qs), ItemKind::Unknown);
}

TEST(ImportRules, TheSummaryCountsEachReasonInWords) {
    ImportedAccounts imported;
    // Added straight to the batch and not through Take, so no rule runs and no other count
    // changes.
    for (int i = 0; i < 42; ++i) {
        imported.accounts.Add("n", "a", "p");
    }
    EXPECT_EQ(imported.Summary(), u"42 accounts imported."_qs);
    // The long name is pushed first, yet the text puts the two notes before it: the summary groups
    // by reason and does not follow the order of arrival.
    imported.leftOut.push_back({2, 2, {LeftOut::NameTooLong, {}}});
    imported.leftOut.push_back({3, 4, {LeftOut::Note, {}}});
    imported.leftOut.push_back({4, 5, {LeftOut::Note, {}}});
    EXPECT_EQ(imported.Summary(),
              u"42 accounts imported; 3 left out: 2 notes, 1 name too long."_qs);
    imported.leftOut.clear();
    // The positions are web addresses, notes, one-time-password secrets, custom fields,
    // attachments and folders. The three zeros must not show up in the text.
    imported.notKept = {40, 3, 1, 0, 0, 0};
    EXPECT_EQ(imported.Summary(),
              u"42 accounts imported. Not kept (Orvane stores name, account and password only): "
              "40 web addresses, 3 notes, 1 one-time-password secret."_qs);
    ImportedAccounts one;
    one.accounts.Add("n", "a", "p");
    one.leftOut.push_back({2, 2, {LeftOut::Identity, {}}});
    // Ones and twos are mixed so that both singular and plural forms appear, this time together
    // with a left-out part.
    one.notKept = {1, 1, 2, 1, 2, 1};
    EXPECT_EQ(one.Summary(),
              u"1 account imported; 1 left out: 1 identity. Not kept (Orvane stores name, account "
              "and password only): 1 web address, 1 note, 2 one-time-password secrets, 1 custom "
              "field, 2 attachments, 1 folder."_qs);
}

// What a taken item had besides its three fields is counted; a URL is, unless it became the
// name (an address without a host).
TEST(ImportRules, TakeCountsWhatTheStoreHasNoPlaceFor) {
    const struct {
        QString name, url;
        std::string takenName;
        std::uint64_t webAddresses;
    } cases[] = {
        {u"Mail"_qs, u"https://mail.example/"_qs, "Mail", 1},
        {{}, u"https://mail.example/login"_qs, "mail.example", 1},
        {{}, u" file:///home/jo/notes.txt "_qs, "file:///home/jo/notes.txt", 0},
        {u"Mail"_qs, {}, "Mail", 0},
    };
    for (const auto& c : cases) {
        ImportedAccounts imported;
        Candidate candidate;
        candidate.name = c.name;
        candidate.url = c.url;
        candidate.account = u"me"_qs;
        // This count comes from the candidate and must arrive unchanged, while Take adds the web
        // address itself: the first row ends as {1, 2, 0, 0, 0, 0}.
        candidate.notKept[static_cast<std::size_t>(NotKept::Note)] = 2;
        EXPECT_FALSE(imported.Take(candidate)) << c.url.toStdString();
        // The file address also shows that the spaces around a URL are dropped before it serves as
        // a name.
        EXPECT_EQ(Contents(imported.accounts), (std::vector<Taken>{{c.takenName, "me", ""}}))
            << c.url.toStdString();
        EXPECT_EQ(imported.notKept, (NotKeptCounts{c.webAddresses, 2, 0, 0, 0, 0}))
            << c.url.toStdString();
    }
    // One left out counts nothing.
    ImportedAccounts imported;
    Candidate note;
    note.name = u"N"_qs;
    note.url = u"https://a.example"_qs;
    note.kind = ItemKind::Note;
    // Set by hand in the web address position, beside a real URL: neither may reach the totals
    // once the item is refused for its kind.
    note.notKept[0] = 1;
    EXPECT_TRUE(imported.Take(note));
    EXPECT_EQ(imported.notKept, NotKeptCounts{});
}

}  // namespace
}  // namespace orvane::transfer
