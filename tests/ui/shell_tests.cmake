# The application shell: sign-in, list, key bindings, error report, windows.
add_library(shell_test_support STATIC ShellTestMain.cpp ShellTestSupport.cpp)
target_link_libraries(shell_test_support PUBLIC ui store_oracle Qt6::Test GTest::gtest)

orvane_ui_test(ui_shell_signin_test SignInTest.cpp)
orvane_ui_test(ui_shell_list_test AccountListTest.cpp)
orvane_ui_test(ui_shell_keys_test KeyTableTest.cpp)
orvane_ui_test(ui_shell_windows_test ShellWindowsTest.cpp)
foreach(test ui_shell_signin_test ui_shell_list_test ui_shell_keys_test ui_shell_windows_test)
    target_link_libraries(${test} PRIVATE shell_test_support)
endforeach()

# Not a test: renders the windows to PNG files (scripts/render-windows.sh).
add_executable(orvane_render_windows RenderWindows.cpp)
target_link_libraries(orvane_render_windows PRIVATE ui Qt6::Test)
