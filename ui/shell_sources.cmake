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
