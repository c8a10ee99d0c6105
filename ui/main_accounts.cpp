// The account commands of the main window: add, edit, delete, view and the clipboard.
#include "ui/main.h"

namespace orvane {

// filled by the account commands
void TForm1::Button1Click() {}

// filled by the account commands
void TForm1::Button4Click() {}

// filled by the account commands
void TForm1::AppendAccount() {}

// filled by the account commands
void TForm1::Button2Click() {}

// filled by the account commands
void TForm1::ViewAccount1Click() {}

// filled by the account commands
void TForm1::ListView1DblClick() {}

// filled by the account commands
void TForm1::Copypasswordtoclipboard1Click() {}

// filled by the account commands
void TForm1::Emptyclipboard1Click() {}

}  // namespace orvane
