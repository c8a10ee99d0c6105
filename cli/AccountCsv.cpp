/*
 * Turns the rows of a CSV file into a batch of Windows-1252 accounts, and accounts back into UTF-8
 * CSV lines. Reading first matches the header to the three fields, and a missing column ends the
 * import with CliFailure. Each later record is then checked for its field count, its type and its
 * field values. A record that fails is listed with its reason and reading goes on with the next.
 */
#include "cli/AccountCsv.h"

#include <array>
#include <optional>

#include "cli/ExitStatus.h"
#include "crypto/Wipe.h"
#include "store/Charset.h"
#include "store/FieldRules.h"

namespace orvane::cli {

namespace {

// The names a column goes by, lower case; the first is this program's own.
const std::array<std::vector<std::string>, 3> kColumnNames = {{
    {"name", "title"},
    {"account", "username", "login_username"},
    {"password", "login_password"},
}};
// The index is shared with kColumnNames and with the arrays in ReadAccountRows: 0 is the name, 1
// the account, 2 the password. The orders must stay the same.
const std::array<const char*, 3> kFieldNames = {"Name", "Account", "Password"};
// A column some managers add to tell logins from notes and cards.
constexpr const char* kTypeColumn = "type";
constexpr const char* kLoginType = "login";

// Surrounding blanks go as well as case, so a header cell " Username " matches "username".
std::string Lower(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .trimmed()
        .toLower()
        .toStdString();
}

std::optional<std::size_t> ColumnOf(const std::vector<std::string>& header,
                                    const std::vector<std::string>& names) {
    // The accepted names form the outer loop, so their order decides and not the position in the
    // file: with the header "title,name" the result is column 1. If a heading occurs twice, the
    // leftmost is taken.
    for (const std::string& name : names) {
        for (std::size_t column = 0; column < header.size(); ++column) {
            if (Lower(header[column]) == name) {
                return column;
            }
        }
    }
    return std::nullopt;
}

QString FromUtf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A UTF-8 field as Windows-1252 bytes, or the reason it cannot be stored; the decoded copy is
// wiped either way.
std::optional<std::string> Take(const std::string& utf8, const std::size_t field, QString& why) {
    QString text = FromUtf8(utf8);
    // The last argument is true for the password field alone. An empty answer means the text was
    // accepted, and conversion is tried just in that case.
    why = FieldRefusal(QString::fromLatin1(kFieldNames[field]), text, field == 2);
    std::optional<std::string> bytes;
    if (why.isEmpty()) {
        bytes = ToWindows1252(text);
    }
    text.fill(QChar(u'\0'));
    return bytes;
}

}  // namespace

AccountRows ReadAccountRows(CsvReader& reader, const std::uint64_t fileBytes) {
    CsvRecord headerRecord;
    if (!reader.Next(headerRecord)) {
        throw CliFailure(kUsage, "The CSV file is empty: it needs a header line.");
    }
    const std::vector<std::string>& header = headerRecord.fields;
    // Maps a field to its column, so the file may have them in any order:
    // "username,password,title" gives 2, 0, 1.
    std::array<std::size_t, 3> columns{};
    for (std::size_t field = 0; field < 3; ++field) {
        const std::optional<std::size_t> column = ColumnOf(header, kColumnNames[field]);
        if (!column) {
            throw CliFailure(
                kUsage, "The CSV file's header has no column for the " + Lower(kFieldNames[field]) +
                            ": it needs name,account,password (or title,username,password, "
                            "or name,login_username,login_password).");
        }
        columns[field] = *column;
    }
    const std::optional<std::size_t> typeColumn = ColumnOf(header, {kTypeColumn});

    AccountRows rows;
    // Each field takes its bytes and one of length; in the file it took at least as many (its
    // Windows-1252 bytes are at most its UTF-8 ones, and a separator follows it).
    rows.accounts.Reserve(static_cast<std::size_t>(fileBytes) + 3);
    CsvRecord record;
    // The first record after the header has index 1 and is reported as row 2. The count moves on
    // for refused records too, so row numbers keep matching the file.
    for (std::size_t index = 1; reader.Next(record); ++index) {
        const auto refuse = [&](const QString& reason) {
            rows.refused.push_back({index + 1, record.line, reason});
        };
        // This check must come first: the column numbers were found in the header, and equal sizes
        // keep them within the record when it is indexed below.
        if (record.fields.size() != header.size()) {
            refuse(QStringLiteral("it has %1 fields, the header %2")
                       .arg(record.fields.size())
                       .arg(header.size()));
            continue;
        }
        // An empty type passes as a login, and so does "Login" in any case; "note" is refused.
        // Without a type column nothing is checked here.
        if (typeColumn && !record.fields[*typeColumn].empty() &&
            Lower(record.fields[*typeColumn]) != kLoginType) {
            refuse(QStringLiteral("it is not a login (type \"%1\")")
                       .arg(FromUtf8(record.fields[*typeColumn])));
            continue;
        }
        std::array<SecretText, 3> fields;
        QString why;
        // The loop stops at the first field refused, so a row gets one reason, the name being
        // tried before the account and the password.
        for (std::size_t field = 0; field < 3 && why.isEmpty(); ++field) {
            std::optional<std::string> bytes = Take(record.fields[columns[field]], field, why);
            if (bytes) {
                fields[field] = SecretText(std::move(*bytes));
            }
        }
        // The password is also empty when the loop stopped early, so testing why first keeps the
        // earlier reason from being overwritten.
        if (why.isEmpty() && fields[2].empty()) {
            why = QStringLiteral("its password is empty");
        }
        if (!why.isEmpty()) {
            refuse(why);
            continue;
        }
        rows.accounts.Add(fields[0].str(), fields[1].str(), fields[2].str());
    }
    return rows;
}

std::string AccountCsvHeader() {
    return "name,account,password\r\n";
}

void AppendAccountCsvLine(const AccountFields& account, std::string& out) {
    // The order has to match AccountCsvHeader, whose headings are the first entries of
    // kColumnNames, so an export can be read back.
    const SecretText* const fields[] = {&account.name, &account.account, &account.password};
    for (std::size_t i = 0; i < 3; ++i) {
        QString text = FromWindows1252(fields[i]->str());
        QByteArray utf8 = text.toUtf8();
        std::string field(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        std::string quoted = CsvField(field);
        out += quoted;
        out += i < 2 ? "," : "\r\n";
        // The four working copies are overwritten before the next field is handled; the text
        // appended to out remains there for the caller.
        WipeText(quoted);
        WipeText(field);
        utf8.fill('\0');
        text.fill(QChar(u'\0'));
    }
}

}  // namespace orvane::cli
