# The account dialogs, the clipboard and the character set.
orvane_ui_test(ui_charset_test DialogTestMain.cpp CharsetTest.cpp)
orvane_ui_test(ui_account_dialogs_test DialogTestMain.cpp DataFormTest.cpp EditFormTest.cpp)
# TEMPORARY (removed before hand-over): the dialogs alone, while the rest of ui is being written.
if(ORVANE_DIALOGS_NARROW)
    add_library(dialogs_narrow STATIC
        ${PROJECT_SOURCE_DIR}/ui/Charset.cpp ${PROJECT_SOURCE_DIR}/ui/Clipboard.cpp
        ${PROJECT_SOURCE_DIR}/ui/DialogLook.cpp ${PROJECT_SOURCE_DIR}/ui/ModalHost.cpp ${PROJECT_SOURCE_DIR}/ui/dataform.cpp
        ${PROJECT_SOURCE_DIR}/ui/editform.cpp ${PROJECT_SOURCE_DIR}/ui/dataform.h
        ${PROJECT_SOURCE_DIR}/ui/editform.h)
    set_target_properties(dialogs_narrow PROPERTIES AUTOMOC ON)
    target_link_libraries(dialogs_narrow PUBLIC crypto Qt6::Widgets)
    add_executable(narrow_dialogs_test DialogTestMain.cpp DataFormTest.cpp EditFormTest.cpp)
    target_link_libraries(narrow_dialogs_test PRIVATE dialogs_narrow Qt6::Test GTest::gtest)
endif()
