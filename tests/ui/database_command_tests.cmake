# The Database menu: backup, restore and the change of master password.
orvane_ui_test(ui_database_commands_test DatabaseCommandsTest.cpp)
target_link_libraries(ui_database_commands_test PRIVATE shell_test_support)
