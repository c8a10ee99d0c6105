# Account dialogs: the character set shared by every window, the dialogs' common look.
target_sources(ui PRIVATE Charset.cpp DialogLook.cpp)
