# The account dialogs, the clipboard and the character set.
orvane_ui_test(ui_charset_test DialogTestMain.cpp CharsetTest.cpp)
orvane_ui_test(ui_account_dialogs_test DialogTestMain.cpp DataFormTest.cpp EditFormTest.cpp)
