# Faults under the real main window: a file error at each file step of each command that
# writes, and the settings store failing at each of its operations.
orvane_ui_test(ui_fault_table_test FaultTableTest.cpp)
target_link_libraries(ui_fault_table_test PRIVATE shell_test_support)
