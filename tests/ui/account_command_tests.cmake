# The account commands of the main window: add, edit, delete, view and the clipboard.
orvane_ui_test(ui_account_commands_test AccountCommandsTest.cpp)
target_link_libraries(ui_account_commands_test PRIVATE shell_test_support)
# Nested event loops: a window that fails to close must not hang the run.
set_tests_properties(ui_account_commands_test PROPERTIES TIMEOUT 120)
