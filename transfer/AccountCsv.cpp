// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/AccountCsv.h"

#include <QStringList>
#include <array>
#include <cstddef>
#include <string_view>

#include "crypto/Wipe.h"
#include "front/Charset.h"
#include "store/StoreSession.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {

namespace {

// How a layout's type column is read.
enum class Kinds {
    None,        // no such column
    Strict,      // every item says its kind; a value that is no login is left out
    WhereKinds,  // read as a kind only where it holds one (some exports put folders there)
};

// A layout of another manager's export (or this program's own): the header columns that tell
// it (each "a|b" for a column under either name), and where its fields are. Names are lower
// case; an empty name: no such column.
struct Layout {
    const char* manager;
    // Each entry has to be in the header for the layout to match, at whatever position; further
    // columns in the header do no harm.
    std::vector<const char*> signature;
    // Empty for Firefox, so its candidates reach Take() with an empty name beside their URL.
    const char* name;
    const char* account;
    const char* password;
    const char* url;
    const char* kind;
    Kinds kinds;
    bool lastPassNotes;  // the URL http://sn marks a secure note
    bool whole;          // this program's own: every row taken as it is
};

// Most particular first: later layouts' columns are often part of earlier ones'.
const std::vector<Layout>& Layouts() {
    // The first layout whose signature fits is taken, so a new one belongs before those whose
    // signature is part of its own. LastPass's header holds all four of Chrome's columns and would
    // be read as Chrome's if that came first; likewise 1Password's three columns are part of
    // Dashlane's, KeePassXC's and Safari's.
    static const std::vector<Layout> layouts = {
        {"KeePass 1.x",
         {"account", "login name", "password"},
         "account",
         "login name",
         "password",
         "web site",
         "",
         Kinds::None,
         false,
         false},
        {"Orvane",
         {"name", "account", "password"},
         "name",
         "account",
         "password",
         "",
         "",
         Kinds::None,
         false,
         true},
        {"Bitwarden",
         {"name", "login_username", "login_password"},
         "name",
         "login_username",
         "login_password",
         "login_uri",
         "type",
         Kinds::Strict,
         false,
         false},
        {"LastPass",
         {"url", "username", "password", "extra", "name", "grouping"},
         "name",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         true,
         false},
        {"Firefox",
         {"url", "username", "password", "httprealm|formactionorigin"},
         "",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         false,
         false},
        {"NordPass",
         {"name", "url", "username", "password", "cardholdername|cardnumber"},
         "name",
         "username",
         "password",
         "url",
         "type",
         Kinds::Strict,
         false,
         false},
        {"Dashlane",
         {"title", "username", "username2", "password"},
         "title",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         false,
         false},
        {"KeePassX/KeePassXC",
         {"group", "title", "username", "password"},
         "title",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         false,
         false},
        {"Safari",
         {"title", "url", "username", "password", "otpauth"},
         "title",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         false,
         false},
        {"1Password",
         {"title", "username", "password"},
         "title",
         "username",
         "password",
         "url|website|urls|login url",
         "type|category",
         Kinds::WhereKinds,
         false,
         false},
        {"Chrome",
         {"name", "url", "username", "password"},
         "name",
         "username",
         "password",
         "url",
         "",
         Kinds::None,
         false,
         false},
    };
    return layouts;
}

// Thrown by Recognise() when no signature fits; its list of managers is written by hand, so a
// layout added to Layouts() has to be added here as well.
constexpr const char* kNoLayoutMessage =
    "The CSV file's header is not one of a layout this program takes: it needs columns for a "
    "name (or title, or a URL), a user name and a password, as the CSV exports of Chrome, "
    "Firefox, Safari, Bitwarden, LastPass, 1Password, KeePass, KeePassXC, Dashlane and NordPass "
    "have, or name,account,password. Nothing was imported.";

// Header names are compared trimmed and in lower case, so " UserName " meets "username". They are
// decoded as UTF-8 on either pass over the file, which makes no difference to the layouts' names,
// as these are plain ASCII.
QString Lower(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toLower();
}

// The column under any of the names in names ("a|b"), or -1.
int ColumnOf(const QStringList& header, const char* names) {
    // Splitting an empty text gives one empty name, which would match a blank header cell; a
    // layout without the column has to end here instead.
    if (*names == '\0') {
        return -1;
    }
    // The order of the alternatives decides, not that of the header: with "url|website", a header
    // of website,url gives column 1. Where a name stands twice in the header, its first column is
    // taken.
    for (const QString& name : QString::fromLatin1(names).split(QLatin1Char('|'))) {
        const qsizetype column = header.indexOf(name);
        if (column >= 0) {
            return static_cast<int>(column);
        }
    }
    return -1;
}

// Columns of the layouts taken that hold what the store has no place for, by header name.
std::optional<NotKept> NotKeptColumn(const QString& name) {
    // The names are compared exactly with what Lower() made of the header, so an entry with a
    // capital letter would never be found.
    static const struct {
        const char* column;
        NotKept kind;
    } kColumns[] = {
        {"url", NotKept::WebAddress},
        {"urls", NotKept::WebAddress},
        {"website", NotKept::WebAddress},
        {"web site", NotKept::WebAddress},
        {"login url", NotKept::WebAddress},
        {"login_uri", NotKept::WebAddress},
        {"additional_urls", NotKept::WebAddress},
        {"notes", NotKept::Note},
        {"note", NotKept::Note},
        {"notesplain", NotKept::Note},
        {"extra", NotKept::Note},
        {"comments", NotKept::Note},
        {"totp", NotKept::OneTimePassword},
        {"login_totp", NotKept::OneTimePassword},
        {"otpauth", NotKept::OneTimePassword},
        {"otp", NotKept::OneTimePassword},
        {"otpsecret", NotKept::OneTimePassword},
        {"otpurl", NotKept::OneTimePassword},
        {"one-time password", NotKept::OneTimePassword},
        {"fields", NotKept::CustomField},
        {"custom_fields", NotKept::CustomField},
        {"custom fields", NotKept::CustomField},
        {"attachments", NotKept::Attachment},
        {"folder", NotKept::Folder},
        {"grouping", NotKept::Folder},
        {"group", NotKept::Folder},
    };
    for (const auto& entry : kColumns) {
        if (name == QLatin1String(entry.column)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

// A recognised layout with its columns found.
struct Columns {
    // Points into the static list of Layouts(), so it stays valid in copies of this struct, such
    // as the one RowReader keeps.
    const Layout* layout = nullptr;
    int name = -1;
    int account = -1;
    int password = -1;
    int url = -1;
    int kind = -1;
    std::vector<std::pair<int, NotKept>> notKept;  // the other columns the store cannot keep
};

// Turns the header into column numbers once, so that the rows are read by index. Throws
// ImportRefused if no layout fits, before a single row has been read.
Columns Recognise(const std::vector<std::string>& fields) {
    QStringList header;
    for (const std::string& field : fields) {
        header.push_back(Lower(field));
    }
    for (const Layout& layout : Layouts()) {
        bool all = true;
        for (const char* column : layout.signature) {
            all = all && ColumnOf(header, column) >= 0;
        }
        if (all) {
            // The signature does not cover every field: a Bitwarden header without login_uri is
            // still recognised and leaves url at -1, which Text() later reads as empty.
            Columns columns{&layout,
                            ColumnOf(header, layout.name),
                            ColumnOf(header, layout.account),
                            ColumnOf(header, layout.password),
                            ColumnOf(header, layout.url),
                            ColumnOf(header, layout.kind),
                            {}};
            // A column already read as one of the candidate's fields is passed over, so Chrome's
            // url is not counted here as well. A 1Password header with both url and website has
            // url as its field and website in notKept.
            for (int column = 0; column < static_cast<int>(header.size()); ++column) {
                const std::optional<NotKept> kind = NotKeptColumn(header[column]);
                if (kind && column != columns.name && column != columns.account &&
                    column != columns.password && column != columns.url && column != columns.kind) {
                    columns.notKept.emplace_back(column, *kind);
                }
            }
            return columns;
        }
    }
    throw ImportRefused(kNoLayoutMessage);
}

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF); nonAscii is set when they hold a byte over 0x7F.
bool IsUtf8(const std::string& bytes, bool& nonAscii) {
    // Works through one sequence per turn: the first byte gives the length and the range allowed
    // for the second. nonAscii is never set back to false, so a caller can carry it from field to
    // field.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
        // refusal, as do stray continuation bytes (0x80 to 0xBF).
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte under 0xA0 would be an overlong form; after 0xED one over
            // 0x9F would be a surrogate, as ED A0 80 would be U+D800.
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After 0xF0 a second byte under 0x90 would be an overlong form; after 0xF4 one over
            // 0x8F would pass U+10FFFF, as F4 90 80 80 would be U+110000.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length comes first, so that no byte past the field is read. A Windows-1252 "café"
        // ends in 0xE9, which announces three bytes where one is left, and is refused here.
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        // Only the second byte has a narrowed range; the third and fourth may be anything from
        // 0x80 to 0xBF.
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

// UTF-8 found not to be, after text that was: the file is read again as Windows-1252.
struct NotUtf8 {
    // The line of the record that failed, for the message of ReadCsvAccounts() when the input
    // cannot be read again.
    std::size_t line;
};

// Makes a Candidate of each record and offers it to ImportedAccounts::Take(). It holds the
// character set state of one pass over the file, so each pass needs a reader of its own.
class RowReader {
public:
    RowReader(const Columns& columns, std::size_t headerFields, bool windows1252)
        : columns_(columns), headerFields_(headerFields), windows1252_(windows1252) {}

    // Goes on to the end of the file: a row that is refused is noted in leftOut and the next one
    // is read. The header must already have been taken from reader.
    void Read(CsvReader& reader, CsvRecord& record, ImportedAccounts& result) {
        result.readAsWindows1252 = windows1252_;
        for (std::size_t index = 1; reader.Next(record); ++index) {
            // The header counts as row 1, so the first record after it (index 1) is reported as
            // row 2. The line is given as well because a quoted field may span several lines,
            // after which rows and lines no longer agree.
            const auto leftOut = [&](Refusal refusal) {
                result.leftOut.push_back({index + 1, record.line, std::move(refusal)});
            };
            if (!windows1252_ && !AllUtf8(record)) {
                if (nonAscii_) {
                    throw NotUtf8{record.line};
                }
                // Nothing read so far reads otherwise in Windows-1252.
                windows1252_ = true;
                result.readAsWindows1252 = true;
            }
            // With a header of four columns, a fifth field that is empty is ignored, while a
            // filled one leaves the row out: the values can no longer be matched to the columns
            // with certainty, for instance after an unquoted comma in a password.
            if (HasExtraFields(record)) {
                leftOut({LeftOut::ExtraFields, QStringLiteral("it has %1 fields, the header %2")
                                                   .arg(record.fields.size())
                                                   .arg(headerFields_)});
                continue;
            }
            Candidate candidate;
            candidate.name = Text(record, columns_.name);
            candidate.account = Text(record, columns_.account);
            candidate.password = Text(record, columns_.password);
            candidate.url = Text(record, columns_.url);
            candidate.kindText = Text(record, columns_.kind);
            candidate.whole = columns_.layout->whole;
            // Has to follow the lines that set url and kindText, as KindOf() decides from these
            // two.
            candidate.kind = KindOf(candidate);
            CountNotKept(record, candidate);
            // Take() has the last word on a row; a Refusal it returns is listed with the row's
            // place, like one for extra fields.
            if (std::optional<Refusal> refusal = result.Take(candidate)) {
                leftOut(std::move(*refusal));
            }
        }
    }

private:
    // Looks at the whole record before Text() decodes a field of it, so that one row is never read
    // in two character sets.
    bool AllUtf8(const CsvRecord& record) {
        for (const std::string& field : record.fields) {
            if (!IsUtf8(field, nonAscii_)) {
                return false;
            }
        }
        return true;
    }

    // What the row's other columns hold: one of each kind per value, one custom field per line
    // (Bitwarden writes "name: value" lines); a group that is the root alone is none.
    void CountNotKept(const CsvRecord& record, Candidate& candidate) const {
        // The value of NotKept is the index into the candidate's counts, and columns of one kind
        // add up: a row with both totp and otpauth filled counts two one-time passwords. A custom
        // field text of "pin: 1", a blank line and "hint: x" counts two, as blank lines are
        // skipped.
        for (const auto& [column, kind] : columns_.notKept) {
            const QString value = Text(record, column).trimmed();
            if (value.isEmpty() || (kind == NotKept::Folder && value == QLatin1String("Root"))) {
                continue;
            }
            candidate.notKept[static_cast<std::size_t>(kind)] +=
                kind == NotKept::CustomField
                    ? static_cast<std::uint64_t>(
                          value.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size())
                    : 1;
        }
    }

    // Fields past the header's that hold something (some exports end rows with a comma).
    bool HasExtraFields(const CsvRecord& record) const {
        // Begins at the first index past the header, so a row as long as the header or shorter has
        // none.
        for (std::size_t i = headerFields_; i < record.fields.size(); ++i) {
            if (!record.fields[i].empty()) {
                return true;
            }
        }
        return false;
    }

    // The text of a column; a column the row is too short for is empty.
    QString Text(const CsvRecord& record, const int column) const {
        // Covers the -1 of a column the header lacks as well, so callers pass the numbers from
        // Columns unchecked.
        if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size()) {
            return {};
        }
        const std::string& bytes = record.fields[static_cast<std::size_t>(column)];
        // fromUtf8() would put U+FFFD in place of malformed bytes without an error, which would
        // alter a password unnoticed; hence the check in Read() before this is called.
        return windows1252_ ? FromWindows1252(bytes)
                            : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // The URL mark is tested first because LastPass's layout has no kind column and would
    // otherwise end at Unknown. For a type text that KindNamed() does not know, say "Work", a
    // Strict layout gives Other and a WhereKinds one Unknown; an empty type is Unknown under both.
    ItemKind KindOf(const Candidate& candidate) const {
        const Layout& layout = *columns_.layout;
        if (layout.lastPassNotes && candidate.url.trimmed().compare(QStringLiteral("http://sn"),
                                                                    Qt::CaseInsensitive) == 0) {
            return ItemKind::Note;
        }
        if (layout.kinds == Kinds::None || candidate.kindText.trimmed().isEmpty()) {
            return ItemKind::Unknown;
        }
        const ItemKind kind = KindNamed(candidate.kindText);
        if (layout.kinds == Kinds::Strict && kind == ItemKind::Unknown) {
            return ItemKind::Other;
        }
        return kind;
    }

    // A copy, so the reader does not depend on the caller's Columns.
    Columns columns_;
    // The number of fields in the header record, against which HasExtraFields() measures each row.
    std::size_t headerFields_;
    bool windows1252_;
    bool nonAscii_ = false;
};

// One pass from header to last row, with a result of its own, so a pass that is given up by an
// exception leaves nothing in the next one's accounts.
ImportedAccounts ReadOnce(const CsvInput& input, const bool windows1252) {
    CsvReader reader(input.Source());
    CsvRecord header;
    // Only an input without a first record is refused here; a recognised header with no rows under
    // it gives a result with no accounts.
    if (!reader.Next(header)) {
        throw ImportRefused("The CSV file is empty: it needs a header line. Nothing was imported.");
    }
    const Columns columns = Recognise(header.fields);
    ImportedAccounts result;
    // Each field takes its bytes and one of length; in the file it took at least as many (its
    // Windows-1252 bytes are at most its UTF-8 ones, and a separator follows it).
    result.accounts.Reserve(static_cast<std::size_t>(input.KnownSize()) + 3);
    CsvRecord record;
    RowReader(columns, header.fields.size(), windows1252).Read(reader, record, result);
    return result;
}

// Where a column of an export line takes its text from.
enum class Slot { Name, Account, Password, Empty, Login };

// The two members have to agree in number and order: AppendCsvLine() writes one value per source
// and never looks at the header. Bitwarden's has eleven names and eleven sources.
struct FormatColumns {
    const char* header;
    std::vector<Slot> sources;
};

// The tables are static, so the reference stays valid and asking again for each line builds
// nothing anew.
const FormatColumns& ColumnsOf(const CsvFormat format) {
    static const FormatColumns orvane = {"name,account,password",
                                         {Slot::Name, Slot::Account, Slot::Password}};
    // With no group column, this header is recognised on import by the 1Password layout, which
    // finds the same title, username and password columns.
    static const FormatColumns keepassxc = {
        "Title,Username,Password,URL,Notes",
        {Slot::Name, Slot::Account, Slot::Password, Slot::Empty, Slot::Empty}};
    // The third source writes the fixed word "login" under type, the column the Bitwarden layout
    // reads strictly on import.
    static const FormatColumns bitwarden = {
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
        "login_password,login_totp",
        {Slot::Empty, Slot::Empty, Slot::Login, Slot::Name, Slot::Empty, Slot::Empty, Slot::Empty,
         Slot::Empty, Slot::Account, Slot::Password, Slot::Empty}};
    static const FormatColumns chrome = {"name,url,username,password",
                                         {Slot::Name, Slot::Empty, Slot::Account, Slot::Password}};
    // Orvane leaves the switch for the return below it, which also gives every path a value.
    // Without a default, compilers can warn when a new format has no case.
    switch (format) {
        case CsvFormat::KeePassXC:
            return keepassxc;
        case CsvFormat::Bitwarden:
            return bitwarden;
        case CsvFormat::Chrome:
            return chrome;
        case CsvFormat::Orvane:
            break;
    }
    return orvane;
}

// A stored field as an export line holds it: UTF-8, quoted where CSV needs it.
void AppendField(const SecretText& stored, std::string& out) {
    // The store holds Windows-1252, so a stored byte 0xE9 leaves as C3 A9. The conversion makes
    // four plain copies of the field (text, utf8, field, quoted), each overwritten once out has
    // its own; wiping out is left to the caller.
    QString text = FromWindows1252(stored.str());
    QByteArray utf8 = text.toUtf8();
    std::string field(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::string quoted = CsvField(field);
    out += quoted;
    WipeText(quoted);
    WipeText(field);
    utf8.fill('\0');
    text.fill(QChar(u'\0'));
}

}  // namespace

// Tries the file as UTF-8 first. If a record turns out not to be, the rows read so far are dropped
// and the file is read from its start as Windows-1252, so that all accounts of one import come
// from a single character set.
ImportedAccounts ReadCsvAccounts(const CsvInput& input) {
    try {
        return ReadOnce(input, false);
    } catch (const NotUtf8& notUtf8) {
        if (!input.Rewind()) {
            throw ImportRefused("The CSV file is not UTF-8 from line " +
                                std::to_string(notUtf8.line) +
                                " on, though lines before it are, and it cannot be read twice "
                                "(a pipe): save it in one character set. Nothing was imported.");
        }
    }
    // The second pass does not check for UTF-8, so NotUtf8 cannot come again from here.
    return ReadOnce(input, true);
}

const std::vector<CsvFormatName>& CsvFormats() {
    static const std::vector<CsvFormatName> formats = {
        {CsvFormat::Orvane, "orvane", "Orvane CSV"},
        {CsvFormat::KeePassXC, "keepassxc", "KeePassXC CSV"},
        {CsvFormat::Bitwarden, "bitwarden", "Bitwarden CSV"},
        {CsvFormat::Chrome, "chrome", "Chrome CSV"},
    };
    return formats;
}

// The option has to match exactly, case included: "chrome" is found, "Chrome" gives nullopt, which
// the caller has to handle.
std::optional<CsvFormat> CsvFormatNamed(const QString& option) {
    for (const CsvFormatName& name : CsvFormats()) {
        if (option == QLatin1String(name.option)) {
            return name.format;
        }
    }
    return std::nullopt;
}

// Ends in CR LF like the lines of AppendCsvLine(). The names are written unquoted, so none in a
// table may hold a comma, a quote or a line break.
std::string CsvHeader(const CsvFormat format) {
    return std::string(ColumnsOf(format).header) + "\r\n";
}

// Adds to out without clearing it, so a caller that wants one line at a time empties it first. In
// the Chrome format an account "mail" of "me" with the password "x" becomes mail,,me,x and CR LF.
void AppendCsvLine(const CsvFormat format, const AccountFields& account, std::string& out) {
    const std::vector<Slot>& sources = ColumnsOf(format).sources;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        switch (sources[i]) {
            case Slot::Name:
                AppendField(account.name, out);
                break;
            case Slot::Account:
                AppendField(account.account, out);
                break;
            case Slot::Password:
                AppendField(account.password, out);
                break;
            case Slot::Login:
                out += "login";
                break;
            // Nothing is written for the value, but the separator below still is, which keeps
            // later values under their own header names.
            case Slot::Empty:
                break;
        }
        // A comma after every source but the last, which gets the line's end: ten commas in a
        // Bitwarden line.
        out += i + 1 < sources.size() ? "," : "\r\n";
    }
}

// Writes the header, then each account as the session hands it over, through a single buffer, so
// the plain text of the whole store is never gathered in it. Returns the number of accounts
// written.
std::uint64_t ExportCsv(const StoreSession& session, const CsvFormat format, ExportFile& file) {
    std::string line = CsvHeader(format);
    // Declared after line, so it is destroyed first and still finds the string there, also when a
    // write or the reading of the store throws.
    const ScopedTextWipe wipeLine(line);
    file.Write(line);
    // Room for the longest line, so that it never grows and leaves a copy behind.
    line.reserve(4096);
    std::uint64_t count = 0;
    session.ReadAccounts([&](std::uint64_t, const AccountFields& fields) {
        // Before clear(), after which size() is 0 and nothing would be overwritten. Otherwise a
        // line of 20 bytes after one of 200 would leave most of the longer one, possibly its
        // password, in the buffer.
        WipeBytes(line.data(), line.size());
        line.clear();
        AppendCsvLine(format, fields, line);
        file.Write(line);
        ++count;
    });
    // Reached only when each account has been read and written; an exception on the way skips it.
    file.Finish();
    return count;
}

}  // namespace orvane::transfer
