#include "ShellTestSupport.h"

#include <botan/base64.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include "ui/AccountList.h"

#include "store/SettingsStore.h"

namespace orvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Sha1(const std::string& text) {
    auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    hash->update(ToBytes(text));
    const auto digest = hash->final();
    return Bytes(digest.begin(), digest.end());
}

// Textbook Base64, then the free low bits of the last significant character taken from the
// byte three places before the end (zero when there is none).
std::string Base64WithFill(const Bytes& data) {
    std::string text = Botan::base64_encode(data.data(), data.size());
    static const char* const kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t n = data.size();
    const unsigned y = n >= 3 ? data[n - 3] : 0U;
    if (n % 3 == 1) {
        const unsigned x = data[n - 1];
        text[text.size() - 3] = kAlphabet[((x & 3U) << 4) | (y >> 4)];
    } else if (n % 3 == 2) {
        const unsigned z = data[n - 1];
        text[text.size() - 2] = kAlphabet[((z & 15U) << 2) | (y >> 6)];
    }
    return text;
}

}  // namespace

std::string IndependentKeyText(const std::string& password) {
    return Base64WithFill(Sha1(password));
}

std::string IndependentSlotText(const std::string& keyText, const std::string& plain) {
    Bytes key = Sha1(keyText);
    key.resize(24, 0);  // a 20-byte Twofish key is the 192-bit key padded with zeros
    auto block = Botan::BlockCipher::create_or_throw("Twofish");
    block->set_key(key);
    Bytes vector(16, 0);
    block->encrypt(vector.data());

    auto cfb = Botan::Cipher_Mode::create_or_throw("Twofish/CFB(8)", Botan::ENCRYPTION);
    cfb->set_key(key);
    cfb->start(vector);
    Botan::secure_vector<std::uint8_t> sealed(plain.begin(), plain.end());
    cfb->finish(sealed);
    return Base64WithFill(Bytes(sealed.begin(), sealed.end()));
}

std::string IndependentRecord(const std::string& keyText, const std::string& name,
                              const std::string& account, const std::string& password) {
    std::string record(768, '\0');
    const std::string fields[3] = {name, account, password};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string text = IndependentSlotText(keyText, fields[i]);
        if (text.size() > 255) {
            throw std::invalid_argument("field too long for a slot");
        }
        record[i * 256] = static_cast<char>(text.size());
        record.replace(i * 256 + 1, text.size(), text);
    }
    return record;
}

void WriteIndependentStore(const std::string& folder, const std::string& keyText,
                           const std::vector<std::string>& names, const std::string& tail) {
    std::ofstream out(folder + "/data.dat", std::ios::binary | std::ios::trunc);
    for (const std::string& name : names) {
        out << IndependentRecord(keyText, name, "user", "pw");
    }
    out << tail;
    if (!out) {
        throw std::runtime_error("could not write the store");
    }
}

void ForgetSettings() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir(config + QStringLiteral("/tovik")).removeRecursively();
}

std::string StoredVerifier() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.value(QStringLiteral("Butt")).toString().toStdString();
}

std::function<int(QDialog&)> TypePassword(const QString& text) {
    return [text](QDialog& dialog) {
        auto& pass = dynamic_cast<Tpass&>(dialog);
        pass.Edit1->setFocus();
        // Key by key, with the character as the event's text (QTest::keyClicks knows ASCII
        // only).
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, pass.Edit1, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        pass.setResult(QDialog::Rejected);
        pass.Button1->click();
        return pass.result();
    };
}

std::function<int(QDialog&)> PressCancel() {
    return [](QDialog& dialog) {
        auto& pass = dynamic_cast<Tpass&>(dialog);
        pass.Button2->click();
        return pass.result();
    };
}

template <typename MainForm>
Windows<MainForm>::Windows()
    : form1(std::make_unique<MainForm>(folder.path().toStdString(), &MakeQtSettingsStore)),
      form2(std::make_unique<TForm2>(form1.get())),
      pass(std::make_unique<Tpass>(form1.get())),
      form3(std::make_unique<TForm3>(form1.get())),
      about(std::make_unique<Tabout>(form1.get())) {
    form1->SetForms(*form2, *pass, *form3, *about);
}

template <typename MainForm>
std::vector<QString> Windows<MainForm>::Captions() const {
    std::vector<QString> captions;
    for (int i = 0; i < form1->Accounts->Count(); ++i) {
        captions.push_back(form1->Accounts->CaptionAt(i));
    }
    return captions;
}

template struct Windows<TForm1>;
template struct Windows<RecordingForm>;

}  // namespace orvane::test
