// SPDX-License-Identifier: GPL-3.0-or-later
// Looking texts up with letter case and accents aside, over every letter of Windows-1252.
#include "front/TextSearch.h"

#include <gtest/gtest.h>

#include <QString>

namespace orvane {
namespace {

TEST(TextSearch, EveryAccentedLetterOfTheCharacterSetFoldsToItsBareLowerCaseLetter) {
    // Written out by hand from the code page: each letter with a diacritic, and the plain
    // letter a person would type for it.
    const QString accented = QString::fromUtf8(
        "\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84\xC3\x85\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4"
        "\xC3\xA5\xC3\x87\xC3\xA7\xC3\x88\xC3\x89\xC3\x8A\xC3\x8B\xC3\xA8\xC3\xA9\xC3\xAA\xC3\xAB"
        "\xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F\xC3\xAC\xC3\xAD\xC3\xAE\xC3\xAF\xC3\x91\xC3\xB1\xC3\x92"
        "\xC3\x93\xC3\x94\xC3\x95\xC3\x96\xC3\xB2\xC3\xB3\xC3\xB4\xC3\xB5\xC3\xB6\xC3\x99\xC3\x9A"
        "\xC3\x9B\xC3\x9C\xC3\xB9\xC3\xBA\xC3\xBB\xC3\xBC\xC3\x9D\xC3\xBD\xC3\xBF\xC5\xA0\xC5\xA1"
        "\xC5\xBD\xC5\xBE\xC5\xB8");
    EXPECT_EQ(FoldForSearch(accented),
              QStringLiteral("aaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooouuuuuuuuyyysszzy"));
    EXPECT_EQ(FoldForSearch(QStringLiteral("ABCxyz 09-_!")), QStringLiteral("abcxyz 09-_!"));
}

TEST(TextSearch, ATermIsFoundWhateverItsCaseAndAccents) {
    struct Case {
        const char* text;  // UTF-8
        const char* term;
        bool holds;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9", "cafe", true},
        {"cafe", "Caf\xC3\xA9", true},
        {"CAF\xC3\x89 Mail", "\xC3\xA9 m", true},
        {"Na\xC3\xAFve", "NAIVE", true},
        {"zo\xC3\xAB@example.org", "ZOE@", true},
        {"Mail", "ma il", false},
        {"Mail", "mails", false},
        {"Bank", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldsTerm(QString::fromUtf8(c.text), QString::fromUtf8(c.term)), c.holds)
            << c.text << " / " << c.term;
    }
}

}  // namespace
}  // namespace orvane
