// The database commands of the main window: change of master password, backup and restore.
#include <QFileDialog>

#include "ui/main.h"

namespace orvane {

// The file dialogs of Backup and Restore; their settings belong to the database commands.
void TForm1::CreateFileDialogs() {
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
}

// filled by the database commands
void TForm1::Changedatabasepassword1Click() {}

// filled by the database commands
void TForm1::Backupdatabase1Click() {}

// filled by the database commands
void TForm1::Restoredatabase1Click() {}

}  // namespace orvane
