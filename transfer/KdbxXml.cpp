// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxXml.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstring>

#include "crypto/Wipe.h"
#include "front/Charset.h"
#include "front/QtTextWipe.h"
#include "transfer/KdbxErrors.h"

namespace orvane::kdbx {

namespace {

// --- Reading ---

constexpr const char* kNotDocumentMessage =
    "The KeePass database is damaged: its document cannot be read.";
constexpr const char* kDeclarationsMessage =
    "The KeePass database is damaged: its document declares a DTD or entities, which no KeePass "
    "document has.";
constexpr const char* kTooDeepMessage =
    "The KeePass database is damaged: its document nests elements deeper than any KeePass "
    "document does.";
// Deeper than any tree of groups a person makes, shallow enough that the path stays small.
constexpr std::size_t kMaxDepth = 256;

// Takes text by reference in order to wipe it after the conversion, so the caller must not use it
// afterwards. The intermediate array is wiped for the same reason.
std::string Utf8(QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string utf8(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    WipeIfAlone(bytes);
    WipeIfAlone(text);
    return utf8;
}

// White space around the text is accepted, but a bad character inside it is an error: without the
// abort option Qt would skip it and return wrong bytes. Empty text gives an empty vector.
std::vector<std::uint8_t> FromBase64(const QString& text) {
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw KdbxDamaged(kNotDocumentMessage);
    }
    return {decoded.decoded.begin(), decoded.decoded.end()};
}

// What the last Key read says about the Value that follows it. None means that no Key has been
// seen in the current String.
enum class Field { None, Title, UserName, Password, Url, Notes, Otp, OtpSetting, Custom };

// The order of the tests matters: the Secret prefixes are tried before the broader ones that
// contain them. "TimeOtp-Secret-Base32" is thus Otp and "TimeOtp-Period" is OtpSetting. Keys are
// compared with their case, and one that matches nothing is Custom.
Field FieldOf(const QString& key) {
    if (key == QLatin1String("URL")) {
        return Field::Url;
    }
    if (key == QLatin1String("Notes")) {
        return Field::Notes;
    }
    // KeePassXC's "otp" and "TOTP Seed"; KeePass 2's TimeOtp-Secret* and HmacOtp-Secret*. Their
    // settings travel beside them and are part of the same secret.
    if (key == QLatin1String("otp") || key == QLatin1String("TOTP Seed") ||
        key.startsWith(QLatin1String("TimeOtp-Secret")) ||
        key.startsWith(QLatin1String("HmacOtp-Secret"))) {
        return Field::Otp;
    }
    if (key == QLatin1String("TOTP Settings") || key.startsWith(QLatin1String("TimeOtp-")) ||
        key.startsWith(QLatin1String("HmacOtp-"))) {
        return Field::OtpSetting;
    }
    if (key == QLatin1String("Title")) {
        return Field::Title;
    }
    if (key == QLatin1String("UserName")) {
        return Field::UserName;
    }
    if (key == QLatin1String("Password")) {
        return Field::Password;
    }
    return Field::Custom;
}

// The parent is an index into groups_, not a pointer, since the vector moves its elements as it
// grows. It is always smaller than the group's own index, and empty for a group with no group
// around it.
struct Group {
    std::vector<std::uint8_t> uuid;
    std::optional<std::size_t> parent;
};

// An entry with the index of its group, kept because whether that group lies in the recycle bin is
// decided only once the whole document is read.
struct PendingEntry {
    std::size_t group = 0;
    KdbxEntry fields;
};

// Reads the document in one forward pass. Start and End keep path_, groupStack_ and historyDepth_
// in step with the open elements, and these decide what a name means where it occurs. Text reads
// an element through its end tag, so End never sees such an element and Start must not push it.
class DocumentReader {
public:
    // fromRawData does not copy, so the bytes of xml must stay in place and unchanged for as long
    // as the reader lives.
    DocumentReader(const ByteView xml, InnerStream& stream)
        : xml_(QByteArray::fromRawData(reinterpret_cast<const char*>(xml.data()),
                                       static_cast<qsizetype>(xml.size()))),
          stream_(stream) {}

    KdbxDocument Read() {
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                Start();
            } else if (token == QXmlStreamReader::EndElement) {
                End();
            } else {
                Refuse(token);
            }
        }
        // A syntax error or a document that breaks off ends the loop above without an exception,
        // so it has to be asked for here.
        if (xml_.hasError() || !sawRoot_) {
            throw KdbxDamaged(kNotDocumentMessage);
        }
        return Collect();
    }

private:
    // A DTD comes before the first element, so that nothing it declares is ever expanded; an
    // entity the reader does not know is no KeePass document either.
    static void Refuse(const QXmlStreamReader::TokenType token) {
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            throw KdbxDamaged(kDeclarationsMessage);
        }
    }

    // Looks at the innermost name on path_. Start calls it before pushing an element and End after
    // popping one, so in both it tells the element's parent.
    bool Parent(const char* name) const {
        return !path_.empty() && path_.back() == QLatin1String(name);
    }

    // The text of the element just started, its protection taken off; the element is read to
    // its end.
    SecretText Text() {
        // The attributes have to be read first, because ElementText moves the reader on to the
        // next token.
        const bool isProtected =
            xml_.attributes().value(QLatin1String("Protected")) == QLatin1String("True");
        QString text = ElementText();
        if (!isProtected) {
            return SecretText(Utf8(text));
        }
        std::vector<std::uint8_t> bytes = FromBase64(text);
        // This moves the stream on by the value's length. Every protected value must therefore
        // pass through here in document order, even one nobody keeps; skipping one would garble
        // all those after it.
        stream_.Apply(bytes.data(), bytes.size());
        SecretText clear(std::string(bytes.begin(), bytes.end()));
        WipeBytes(bytes.data(), bytes.size());
        return clear;
    }

    // The text of the element just started, read to its end; an element inside it, or a DTD or
    // an unknown entity, is a damaged document.
    QString ElementText() {
        // One text can arrive as several tokens, so the pieces are joined: a comment between "a"
        // and "b" still gives "ab".
        QString text;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::Characters) {
                text += xml_.text();
            } else if (token == QXmlStreamReader::EndElement) {
                return text;
            } else if (token == QXmlStreamReader::Comment ||
                       token == QXmlStreamReader::ProcessingInstruction) {
                continue;
            } else {
                // Refuse throws its own message for a DTD or an entity; a nested element or a
                // syntax error falls through to the general one below.
                Refuse(token);
                WipeIfAlone(text);
                throw KdbxDamaged(kNotDocumentMessage);
            }
        }
    }

    // Leaves in one of two ways: a branch that has read the element with Text returns, and any
    // other falls through to the push at the end, which End undoes. Mixing the two would shift
    // path_ for the rest of the document.
    void Start() {
        if (path_.size() >= kMaxDepth) {
            throw KdbxDamaged(kTooDeepMessage);
        }
        const QStringView name = xml_.name();
        if (path_.empty()) {
            if (name != QLatin1String("KeePassFile")) {
                throw KdbxDamaged(kNotDocumentMessage);
            }
            sawRoot_ = true;
        }
        // Only a group of the tree (in Root or in a group of it) counts as "Group" on the path;
        // one anywhere else is gone through under another name, so that nothing in it counts.
        const bool inGroup = Parent("Group");
        QString pushed = name.toString();
        if (name == QLatin1String("Group")) {
            if (Parent("Root") || inGroup) {
                // An empty stack means a group directly in Root with none around it. Otherwise the
                // innermost open group is the parent, which already has its place in groups_.
                const std::optional<std::size_t> parent =
                    groupStack_.empty() ? std::nullopt : std::optional(groupStack_.back());
                groups_.push_back({{}, parent});
                groupStack_.push_back(groups_.size() - 1);
            } else {
                // No XML element can have a name with "#", so this never matches a test for
                // "Group", and End pops it without touching groupStack_.
                pushed = QStringLiteral("#group");
            }
        } else if (name == QLatin1String("UUID") && inGroup) {
            // Only a UUID directly in a group of the tree arrives here; an entry's own UUID has
            // Entry as its parent and goes on to the end of the method.
            groups_[groupStack_.back()].uuid = FromBase64(QString::fromStdString(Text().str()));
            return;
        } else if (name == QLatin1String("Entry") && inGroup && historyDepth_ == 0) {
            entries_.push_back({groupStack_.back(), {}});
            // A stack of one is the root group alone, so only an entry at least one group deeper
            // counts as being in a group.
            entries_.back().fields.extras.inGroup = groupStack_.size() > 1;
            inEntry_ = true;
        } else if (name == QLatin1String("Binary") && Parent("Entry") && inEntry_ &&
                   historyDepth_ == 0) {
            ++entries_.back().fields.extras.attachments;
        } else if (name == QLatin1String("History")) {
            ++historyDepth_;
        } else if (name == QLatin1String("String")) {
            // Forgets the previous String's key, so that a Value without a Key before it is not
            // stored under the wrong field.
            field_ = Field::None;
        } else if (name == QLatin1String("RecycleBinUUID") && Parent("Meta")) {
            recycleBin_ = FromBase64(QString::fromStdString(Text().str()));
            return;
        } else if (name == QLatin1String("HeaderHash") && Parent("Meta")) {
            headerHash_ = FromBase64(QString::fromStdString(Text().str()));
            return;
        } else if (name == QLatin1String("Key") && Parent("String")) {
            SecretText key = Text();
            field_ = FieldOf(QString::fromStdString(key.str()));
            return;
        } else if (name == QLatin1String("Value") && Parent("String")) {
            // Read before the test below, because protected values in an entry's history take
            // their share of the stream although they are not kept.
            SecretText value = Text();
            if (inEntry_ && historyDepth_ == 0) {
                KdbxEntry& entry = entries_.back().fields;
                // Counted before the value is cut or moved away below.
                CountExtra(entry.extras, value);
                // The limit itself is still accepted: 65536 bytes are kept, 65537 are not. Other
                // fields need no such test, since they are only counted and never stored.
                if (value.size() > kMaxKdbxTextBytes &&
                    (field_ == Field::Title || field_ == Field::UserName ||
                     field_ == Field::Password)) {
                    // Left out by the import: only the start of a title is kept, to name it.
                    entry.oversized.push_back(field_ == Field::Title      ? "Title"
                                              : field_ == Field::UserName ? "UserName"
                                                                          : "Password");
                    value = field_ == Field::Title ? SecretText(value.str().substr(0, 200))
                                                   : SecretText();
                }
                // When an entry repeats a key, the later value replaces the earlier one.
                switch (field_) {
                    case Field::Title:
                        entry.title = std::move(value);
                        break;
                    case Field::UserName:
                        entry.userName = std::move(value);
                        break;
                    case Field::Password:
                        entry.password = std::move(value);
                        break;
                    default:
                        break;
                }
            }
            return;
        } else if (xml_.attributes().value(QLatin1String("Protected")) == QLatin1String("True")) {
            // Any other protected value still takes its share of the stream.
            Text();
            return;
        }
        path_.push_back(std::move(pushed));
    }

    // Uses field_ as the last Key left it. Settings of one-time passwords go to the default case,
    // so a "TOTP Seed" with its "TOTP Settings" counts as one, not two.
    void CountExtra(KdbxExtras& extras, const SecretText& value) const {
        if (value.empty()) {
            return;
        }
        switch (field_) {
            case Field::Url:
                ++extras.webAddresses;
                break;
            case Field::Notes:
                ++extras.notes;
                break;
            case Field::Otp:
                ++extras.oneTimePasswords;
                break;
            case Field::Custom:
                ++extras.customFields;
                break;
            default:
                break;
        }
    }

    void End() {
        if (path_.empty()) {
            return;
        }
        const QString name = path_.back();
        path_.pop_back();
        // Only a group that Start put on groupStack_ is on the path under this name, so each pop
        // here matches one push.
        if (name == QLatin1String("Group")) {
            groupStack_.pop_back();
        } else if (name == QLatin1String("History")) {
            --historyDepth_;
        } else if (name == QLatin1String("Entry") && Parent("Group") && historyDepth_ == 0) {
            inEntry_ = false;
        }
    }

    // Entries of groups outside the recycle bin, in document order.
    KdbxDocument Collect() {
        std::vector<bool> binned(groups_.size(), false);
        // Without the test of the size, a document that names no bin would match a group that has
        // no UUID, both being empty, and that group's entries would be lost.
        const bool hasBin =
            recycleBin_.size() == 16 &&
            std::any_of(recycleBin_.begin(), recycleBin_.end(), [](auto b) { return b != 0; });
        for (std::size_t i = 0; i < groups_.size() && hasBin; ++i) {
            // A parent comes before its children, so its verdict is known.
            binned[i] =
                groups_[i].uuid == recycleBin_ || (groups_[i].parent && binned[*groups_[i].parent]);
        }
        KdbxDocument document;
        document.headerHash = headerHash_;
        for (PendingEntry& entry : entries_) {
            if (!binned[entry.group]) {
                // The entries are moved out, so Collect, and with it Read, can be used only once.
                document.entries.push_back(std::move(entry.fields));
            }
        }
        return document;
    }

    QXmlStreamReader xml_;
    InnerStream& stream_;
    // The names of the open elements, outermost first, with "#group" for a group outside the tree.
    std::vector<QString> path_;
    std::vector<Group> groups_;
    // Indices into groups_ of the tree's groups now open, the innermost last.
    std::vector<std::size_t> groupStack_;
    std::vector<PendingEntry> entries_;
    std::vector<std::uint8_t> recycleBin_;
    std::optional<std::vector<std::uint8_t>> headerHash_;
    int historyDepth_ = 0;
    // True between the start and end of an entry that is kept; only then does entries_.back()
    // belong to the strings being read.
    bool inEntry_ = false;
    bool sawRoot_ = false;
    Field field_ = Field::None;
};

// --- Writing ---

// A device that keeps what is written in a wiped buffer.
class SecureSink : public QIODevice {
public:
    // Opened here because QIODevice refuses writes to a device that is not open.
    SecureSink() { setOpenMode(QIODevice::WriteOnly); }
    SecureBytes& Bytes() { return bytes_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, const qint64 size) override {
        const auto* const begin = reinterpret_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), begin, begin + size);
        return size;
    }

private:
    SecureBytes bytes_;
};

// Works on single UTF-16 units and refuses only control characters below 0x20: 0x1F is left out,
// 0x7F passes.
bool XmlCarries(const char16_t c) {
    return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
}

// text without the characters XML cannot carry; dropped tells whether there were any.
QString Carried(const std::string& bytes, bool& dropped) {
    QString text = FromWindows1252(bytes);
    QString kept;
    // Room for the whole text up front, so that appending does not leave earlier, unwiped copies
    // of a password in freed memory.
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (XmlCarries(c.unicode())) {
            kept.append(c);
        } else {
            // Only ever set, never cleared, so a caller can pass one flag through several fields.
            dropped = true;
        }
    }
    WipeIfAlone(text);
    return kept;
}

QString Base64(const ByteView bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toBase64());
}

// The document's times: seconds since 0001-01-01 UTC, eight bytes little-endian, in Base64.
QString Time(const std::int64_t secondsSinceEpoch) {
    // The 719162 days from 0001-01-01 to 1970-01-01, times 86400 seconds.
    constexpr std::int64_t kEpochFromYearOne = 62135596800;
    const std::uint64_t seconds = static_cast<std::uint64_t>(secondsSinceEpoch + kEpochFromYearOne);
    std::uint8_t bytes[8];
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seconds >> (8 * i));
    }
    return Base64(bytes);
}

// Sixteen fresh random bytes for each call, in the Base64 form that the document uses for ids.
QString NewUuid() {
    const SecureBytes uuid = RandomBytes(16);
    return Base64(uuid);
}

}  // namespace

// The stream must not have been used before: its position has to match the document's first
// protected value.
KdbxDocument ReadDocument(const ByteView xml, InnerStream& stream) {
    DocumentReader reader(xml, stream);
    return reader.Read();
}

// xml writes into sink through a pointer, so sink must stay declared before it: it is then built
// first and destroyed last.
struct DocumentWriter::State {
    explicit State(InnerStream& s) : stream(s), xml(&sink) {}
    InnerStream& stream;
    SecureSink sink;
    QXmlStreamWriter xml;
    // Taken once when the document is begun, so that the group and all entries carry the same
    // time.
    QString now;
    bool finished = false;

    void Element(const char* name, const QString& text) {
        xml.writeTextElement(QLatin1String(name), text);
    }
    // Text with its carriage returns as references: a reader would take a bare one for a line
    // feed.
    void Characters(const QString& text) {
        qsizetype from = 0;
        // "a\rb" is written as "a", the reference and "b". from is always the first character not
        // yet written, and the call after the loop writes what is left, or the whole text when it
        // has no carriage return.
        for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', from)) {
            xml.writeCharacters(text.mid(from, at - from));
            xml.writeEntityReference(QStringLiteral("#13"));
            from = at + 1;
        }
        xml.writeCharacters(text.mid(from));
    }
    void Times() {
        xml.writeStartElement(QStringLiteral("Times"));
        for (const char* name : {"CreationTime", "LastModificationTime", "LastAccessTime",
                                 "ExpiryTime", "LocationChanged"}) {
            Element(name, now);
        }
        // With this set to False the expiry time written above has no effect.
        Element("Expires", QStringLiteral("False"));
        Element("UsageCount", QStringLiteral("0"));
        xml.writeEndElement();
    }
    void String(const char* key, const QString& value) {
        xml.writeStartElement(QStringLiteral("String"));
        Element("Key", QLatin1String(key));
        xml.writeStartElement(QStringLiteral("Value"));
        Characters(value);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // Encrypts at once, so the calls must come in the order the values stand in the document: a
    // reader runs the same stream over them in that order. value is wiped here and must not be
    // used afterwards.
    void ProtectedString(const char* key, QString& value) {
        QByteArray utf8 = value.toUtf8();
        SecureBytes bytes(utf8.begin(), utf8.end());
        WipeIfAlone(utf8);
        WipeIfAlone(value);
        stream.Apply(bytes.data(), bytes.size());
        xml.writeStartElement(QStringLiteral("String"));
        Element("Key", QLatin1String(key));
        xml.writeStartElement(QStringLiteral("Value"));
        xml.writeAttribute(QStringLiteral("Protected"), QStringLiteral("True"));
        // Base64 has no carriage returns, so the detour through Characters is not needed.
        xml.writeCharacters(Base64(bytes));
        xml.writeEndElement();
        xml.writeEndElement();
    }
};

// Writes everything up to the root group's entries and leaves KeePassFile, Root and Group open.
// Add relies on that to place its entries, and Finish closes the three.
DocumentWriter::DocumentWriter(InnerStream& stream) : state_(std::make_unique<State>(stream)) {
    State& s = *state_;
    s.now = Time(QDateTime::currentSecsSinceEpoch());
    QXmlStreamWriter& xml = s.xml;
    xml.setAutoFormatting(true);
    // Qt takes a negative indent as a number of tabs, here one for each level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    s.Element("Generator", QStringLiteral("Orvane"));
    s.Element("DatabaseName", QStringLiteral("Orvane"));
    s.Element("DatabaseNameChanged", s.now);
    s.Element("DatabaseDescription", QString());
    s.Element("DatabaseDescriptionChanged", s.now);
    xml.writeStartElement(QStringLiteral("MemoryProtection"));
    s.Element("ProtectTitle", QStringLiteral("False"));
    s.Element("ProtectUserName", QStringLiteral("False"));
    // Matches what Add does: of the fields it writes, the password alone goes through
    // ProtectedString.
    s.Element("ProtectPassword", QStringLiteral("True"));
    s.Element("ProtectURL", QStringLiteral("False"));
    s.Element("ProtectNotes", QStringLiteral("False"));
    xml.writeEndElement();
    s.Element("RecycleBinEnabled", QStringLiteral("True"));
    s.Element("RecycleBinUUID", QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="));
    s.Element("RecycleBinChanged", s.now);
    xml.writeEndElement();  // Meta
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    s.Element("UUID", NewUuid());
    s.Element("Name", QStringLiteral("Root"));
    s.Element("Notes", QString());
    s.Element("IconID", QStringLiteral("48"));
    s.Times();
    s.Element("IsExpanded", QStringLiteral("True"));
}

DocumentWriter::~DocumentWriter() = default;

bool DocumentWriter::Add(const std::string& title, const std::string& userName,
                         const std::string& password) {
    State& s = *state_;
    bool dropped = false;
    // The three fields share one flag, so the result is false when any of them lost a character.
    // The entry is written all the same, with what remains.
    QString titleText = Carried(title, dropped);
    QString userText = Carried(userName, dropped);
    QString passwordText = Carried(password, dropped);
    s.xml.writeStartElement(QStringLiteral("Entry"));
    s.Element("UUID", NewUuid());
    s.Element("IconID", QStringLiteral("0"));
    s.Times();
    s.String("Title", titleText);
    s.String("UserName", userText);
    // This wipes passwordText itself; the two plain texts are left for the wipes below.
    s.ProtectedString("Password", passwordText);
    s.xml.writeEndElement();
    WipeIfAlone(titleText);
    WipeIfAlone(userText);
    return !dropped;
}

SecureBytes DocumentWriter::Finish() {
    State& s = *state_;
    s.xml.writeEndElement();  // Group
    // DeletedObjects belongs in Root beside the group, so the group has to be closed first. It is
    // written empty.
    s.xml.writeStartElement(QStringLiteral("DeletedObjects"));
    s.xml.writeEndElement();
    s.xml.writeEndElement();  // Root
    s.xml.writeEndElement();  // KeePassFile
    s.xml.writeEndDocument();
    // The single check for failed writes: neither the constructor nor Add looks for one, so an
    // error in them surfaces only here.
    if (s.xml.hasError()) {
        throw Error("The KeePass document could not be written.");
    }
    // Moved rather than copied, so that no second buffer holds the document. The sink is left
    // without its contents, so Finish can be called only once.
    return std::move(s.sink.Bytes());
}

}  // namespace orvane::kdbx
