# Application shell: the application object, the error report, the modal seam, the account
# list's order and the windows' pictures.
target_sources(ui PRIVATE
    AccountList.cpp
    Application.cpp
    ErrorReport.cpp
    ModalHost.cpp
    Resources.cpp
    resources/shell.qrc
)

# The list's order comes from ICU, the collation library Qt itself uses.
find_package(ICU REQUIRED COMPONENTS i18n uc)
target_sources(ui PRIVATE ListCollation.cpp)
target_link_libraries(ui PRIVATE ICU::i18n ICU::uc)
